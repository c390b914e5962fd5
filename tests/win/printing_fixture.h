// Shared by the printing tests: a temporary folder with files in it, and the process-wide printer
// object over a fake spooler for the length of one test.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "fake_spooler.h"
#include "printing/printer.h"
#include "base/options.h"
#include "base/text_win32.h"

namespace vantrelo {

class TTempFolder {
 public:
  TTempFolder() {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    // Process ids repeat between runs under Wine; the clock and a counter keep names apart.
    for (;;) {
      path_ = std::filesystem::path(base) / (L"vantrelo-printing-" + std::to_wstring(GetTickCount64()) + L"-" +
                                             std::to_wstring(++counter_));
      if (std::filesystem::create_directories(path_)) break;
    }
  }
  ~TTempFolder() { RemoveTree(L"\\\\?\\" + path_.wstring()); }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The UTF-8 path of `name` in the folder.
  std::string Path(const std::string& name = "") const {
    return name.empty() ? Narrow(path_.wstring()) : Narrow((path_ / Wide(name)).wstring());
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(std::filesystem::path(Wide(Path(name))), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return Path(name);
  }

 private:
  // Removes a folder with everything in it; the \\?\ form reaches past the classic path limit.
  static void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          RemoveTree(folder + L"\\" + name);
        else
          DeleteFileW((folder + L"\\" + name).c_str());
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }

  std::filesystem::path path_;
  static inline int counter_ = 0;
};

// The process-wide printer over a fake spooler that lists Label1 (the Windows default) and Office.
class TPrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spooler.Reported = {LocalPrinter("Office"), LocalPrinter("Label1")};
    spooler.Default = "Label1";
    previous_ = InstallPrinter(&printer);
  }
  void TearDown() override { InstallPrinter(previous_); }

  TFakeSpooler spooler;
  TWinPrinter printer{spooler};
  TTempFolder folder;

 private:
  TPrinter* previous_ = nullptr;
};

}  // namespace vantrelo
