// wintool: small Windows-side helpers for the hardening end-to-end tests.
//
//   wintool.exe hold <path> [--share none|read|write|rw] [--seconds N]
//       Opens the existing file or folder <path> for reading and writing with the given sharing
//       (default none), prints {"held":true} (or {"held":false,"error":N}) and keeps it open
//       until its standard input ends or N seconds (default 120) have passed.
//   wintool.exe spawn <exe> <command line> [--timeout MS]
//       Starts <exe> with exactly that command line, in which \uXXXX stands for one UTF-16 code
//       unit (so unpaired surrogates can be passed) and \\ for a backslash. The child inherits
//       the standard handles; wintool ends with the child's exit code, or kills it and ends
//       with 124 after MS milliseconds (default 30000).
//   wintool.exe loadlib <name>
//       LoadLibraryW(<name>) with the default search order (this program does not restrict
//       it); prints {"loaded":true|false}.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

void PrintLine(const char* json) {
  std::fputs(json, stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
}

DWORD WINAPI DrainStdin(void*) {
  char buf[256];
  DWORD got = 0;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
  }
  return 0;
}

int Hold(const std::wstring& path, const std::wstring& share, DWORD seconds) {
  DWORD mode = 0;
  if (share == L"read") mode = FILE_SHARE_READ;
  if (share == L"write") mode = FILE_SHARE_WRITE;
  if (share == L"rw") mode = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, mode, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    char line[64];
    std::snprintf(line, sizeof line, "{\"held\":false,\"error\":%lu}", GetLastError());
    PrintLine(line);
    return 1;
  }
  PrintLine("{\"held\":true}");
  HANDLE reader = CreateThread(nullptr, 0, DrainStdin, nullptr, 0, nullptr);
  if (reader) {
    WaitForSingleObject(reader, seconds * 1000);
    CloseHandle(reader);
  } else {
    Sleep(seconds * 1000);
  }
  CloseHandle(h);
  return 0;
}

std::wstring Unescape(const std::wstring& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'\\' && i + 1 < s.size() && s[i + 1] == L'\\') {
      out += L'\\';
      ++i;
    } else if (s[i] == L'\\' && i + 5 < s.size() && s[i + 1] == L'u') {
      out += static_cast<wchar_t>(std::wcstoul(s.substr(i + 2, 4).c_str(), nullptr, 16));
      i += 5;
    } else {
      out += s[i];
    }
  }
  return out;
}

int Spawn(const std::wstring& exe, const std::wstring& commandLine, DWORD timeoutMs) {
  std::wstring line = Unescape(commandLine);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "wintool: CreateProcessW failed: %lu\n", GetLastError());
    return 125;
  }
  CloseHandle(pi.hThread);
  DWORD code = 124;
  if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(pi.hProcess, &code);
  } else {
    TerminateProcess(pi.hProcess, 124);
    WaitForSingleObject(pi.hProcess, 5000);
  }
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

int LoadLib(const std::wstring& name) {
  HMODULE m = LoadLibraryW(name.c_str());
  PrintLine(m ? "{\"loaded\":true}" : "{\"loaded\":false}");
  return m ? 0 : 1;
}

// The value after --name, or `def`.
std::wstring Option(const std::vector<std::wstring>& args, const wchar_t* name, const wchar_t* def) {
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == name) return args[i + 1];
  return def;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == L"hold")
    return Hold(args[1], Option(args, L"--share", L"none"),
                static_cast<DWORD>(std::wcstoul(Option(args, L"--seconds", L"120").c_str(), nullptr, 10)));
  if (args.size() >= 3 && args[0] == L"spawn")
    return Spawn(args[1], args[2],
                 static_cast<DWORD>(std::wcstoul(Option(args, L"--timeout", L"30000").c_str(), nullptr, 10)));
  if (args.size() == 2 && args[0] == L"loadlib") return LoadLib(args[1]);
  std::fputs("usage: wintool hold|spawn|loadlib ... (see the head of wintool.cpp)\n", stderr);
  return 2;
}
