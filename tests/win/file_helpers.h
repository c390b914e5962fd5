// Files and folders in the Windows-side tests: whole-file reads and writes, the names in a folder,
// removing a tree (read-only files and paths past the classic length limit included), and a
// folder that nobody may write to.
#pragma once

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_win32.h"

namespace vantrelo {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in a folder, sorted: shows any file left behind.
inline std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((L"\\\\?\\" + folder.wstring() + L"\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = fd.cFileName;
    if (name != L"." && name != L"..") names.push_back(Narrow(name));
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

inline void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = path + L"\\" + name;
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileW(child.c_str());
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

// Under Wine, a folder is made unwritable for everyone (root included) with the Unix immutable
// flag, set through Wine's own door to Unix programs.
inline bool SetFolderImmutable(const std::wstring& folder, bool on) {
  using SpawnFn = LONG(WINAPI*)(char* const argv[], int wait);  // returns an NTSTATUS or the exit code
  using UnixNameFn = char*(CDECL*)(const WCHAR* dosName);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  auto spawn = reinterpret_cast<SpawnFn>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "__wine_unix_spawnvp")));
  auto unixName =
      reinterpret_cast<UnixNameFn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
  if (!spawn || !unixName) return false;
  char* name = unixName(folder.c_str());
  if (!name) return false;
  std::string unixPath = name;
  HeapFree(GetProcessHeap(), 0, name);
  std::string program = "chattr", flag = on ? "+i" : "-i";
  char* argv[] = {program.data(), flag.data(), unixPath.data(), nullptr};
  return spawn(argv, 1) == 0;
}

}  // namespace vantrelo
