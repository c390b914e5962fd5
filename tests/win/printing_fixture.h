// Shared by the printing tests: a temporary folder with files in it that stands for the
// executable's (the settings file lies beside argument 0), and a printer object over a fake
// spooler.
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

// The process's arguments replaced for the life of the object: the settings routines find the
// settings file beside argument 0.
class TArgsOverride {
 public:
  explicit TArgsOverride(TArguments args) : saved_(Args()) { SetArgs(std::move(args)); }
  ~TArgsOverride() { SetArgs(saved_); }
  TArgsOverride(const TArgsOverride&) = delete;
  TArgsOverride& operator=(const TArgsOverride&) = delete;

 private:
  TArguments saved_;
};

// A printer object over a fake spooler that lists Label1 (the Windows default) and Office, and an
// executable in a temporary folder.
class TPrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spooler.Reported = {LocalPrinter("Office"), LocalPrinter("Label1")};
    spooler.Default = "Label1";
  }

  TFakeSpooler spooler;
  TWinPrinter printer{spooler};
  TTempFolder folder;
  TArgsOverride args{TArguments::FromList({folder.Path("vantrelo.exe")})};
};

}  // namespace vantrelo
