// A temporary folder for one test, removed with everything in it (read-only files and paths past
// the classic length limit included) by RemoveTree.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/text_win32.h"
#include "file_helpers.h"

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
  std::filesystem::path path_;
  static inline int counter_ = 0;
};

}  // namespace vantrelo
