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

// Runs a Unix program (argv[0] is looked up in the PATH) through Wine's own door to Unix
// programs and waits for it; its exit code, or -1 when there is no such door.
inline int RunUnix(std::vector<std::string> argv) {
  using SpawnFn = LONG(WINAPI*)(char* const argv[], int wait);  // returns an NTSTATUS or the exit code
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto spawn = reinterpret_cast<SpawnFn>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "__wine_unix_spawnvp")));
  if (!spawn) return -1;
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  return spawn(args.data(), 1);
}

// The Unix path of a Windows path under Wine (its last part need not exist); empty elsewhere.
inline std::string UnixPath(const std::wstring& path) {
  using UnixNameFn = char*(CDECL*)(const WCHAR* dosName);
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  auto unixName =
      reinterpret_cast<UnixNameFn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
  if (!unixName) return {};
  char* name = unixName(path.c_str());
  if (!name) return {};
  std::string unixPath = name;
  HeapFree(GetProcessHeap(), 0, name);
  return unixPath;
}

// Under Wine, a folder is made unwritable for everyone (root included) with the Unix immutable
// flag.
inline bool SetFolderImmutable(const std::wstring& folder, bool on) {
  const std::string unixPath = UnixPath(folder);
  return !unixPath.empty() && RunUnix({"chattr", on ? "+i" : "-i", unixPath}) == 0;
}

// A symbolic link at `link` to `target` (a Unix path, or one relative to the link's folder), as
// a user makes one; Wine follows it when a Windows program opens the name.
inline bool MakeSymbolicLink(const std::string& target, const fs::path& link) {
  const std::string unixPath = UnixPath(link.wstring());
  return !unixPath.empty() && RunUnix({"ln", "-s", target, unixPath}) == 0;
}

// Whether `link` is a symbolic link to `target` still.
inline bool IsSymbolicLinkTo(const fs::path& link, const std::string& target) {
  const std::string unixPath = UnixPath(link.wstring());
  return !unixPath.empty() && RunUnix({"sh", "-c", "test -L \"$0\" && test \"$(readlink \"$0\")\" = \"$1\"", unixPath, target}) == 0;
}

}  // namespace vantrelo
