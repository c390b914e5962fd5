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
//   wintool.exe twin <exe> <command line> --stop-file <path> [--timeout MS]
//       Starts <exe> as the console twin does (its stop event made before it runs, the standard
//       handles inherited) and sets that event once <path> exists, as the twin does on Ctrl+C;
//       ends with the child's exit code (124 after MS milliseconds, default 120000).
//   wintool.exe slowcopy <from> <to> [--pieces N] [--pause-ms M]
//       Writes a new file <to> with the bytes of <from> as a slow writer does: open all along
//       (others may read, not write), in N pieces (default 10) with M ms between them (default
//       200); prints {"open":true} once the file exists and {"done":true} when it is closed.
//   wintool.exe hide <path> [--system]
//       Gives the file the hidden (and the system) attribute.
//   wintool.exe procinfo <image name>
//       Prints {"pid":P,"handles":H} for each running process of that image name (vantrelo.exe),
//       the handles as the system's handle table counts them.
#include <windows.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "base/stop_request.h"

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

int Twin(const std::wstring& exe, const std::wstring& commandLine, const std::wstring& stopFile, DWORD timeoutMs) {
  std::wstring line = commandLine;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si, &pi)) {
    std::fprintf(stderr, "wintool: CreateProcessW failed: %lu\n", GetLastError());
    return 125;
  }
  const std::string name = vantrelo::StopEventName(pi.dwProcessId);
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, std::wstring(name.begin(), name.end()).c_str());
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  DWORD code = 124;
  bool set = false;
  for (;;) {
    if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) {
      GetExitCodeProcess(pi.hProcess, &code);
      break;
    }
    if (!set && GetFileAttributesW(stopFile.c_str()) != INVALID_FILE_ATTRIBUTES) set = SetEvent(stop) != FALSE;
    if (GetTickCount64() > end) {
      TerminateProcess(pi.hProcess, 124);
      WaitForSingleObject(pi.hProcess, 5000);
      break;
    }
  }
  CloseHandle(stop);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

int SlowCopy(const std::wstring& from, const std::wstring& to, DWORD pieces, DWORD pauseMs) {
  std::vector<char> bytes;
  HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return 1;
  LARGE_INTEGER size = {};
  GetFileSizeEx(in, &size);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!bytes.empty()) ReadFile(in, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(in);
  HANDLE out = CreateFileW(to.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 1;
  PrintLine("{\"open\":true}");
  if (pieces == 0) pieces = 1;
  const size_t step = (bytes.size() + pieces - 1) / pieces;
  for (size_t done = 0; done < bytes.size(); done += step) {
    if (done > 0) Sleep(pauseMs);
    DWORD written = 0;
    const size_t n = bytes.size() - done < step ? bytes.size() - done : step;
    WriteFile(out, bytes.data() + done, static_cast<DWORD>(n), &written, nullptr);
  }
  Sleep(pauseMs);  // still open a moment after the last byte, as a writer that closes late
  CloseHandle(out);
  PrintLine("{\"done\":true}");
  return 0;
}

int Hide(const std::wstring& path, bool system) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return 1;
  const DWORD add = FILE_ATTRIBUTE_HIDDEN | (system ? FILE_ATTRIBUTE_SYSTEM : 0);
  return SetFileAttributesW(path.c_str(), attributes | add) ? 0 : 1;
}

// The system's handle table (SystemHandleInformation), as the process explorers read it.
struct THandleEntry {
  ULONG pid;
  UCHAR type;
  UCHAR flags;
  USHORT handle;
  PVOID object;
  ACCESS_MASK access;
};
struct THandleTable {
  ULONG count;
  THandleEntry entries[1];
};

int ProcInfo(const std::wstring& image) {
  std::vector<char> table(1 << 20);
  ULONG length = 0;
  NTSTATUS status;
  while ((status = NtQuerySystemInformation(static_cast<SYSTEM_INFORMATION_CLASS>(16), table.data(),
                                            static_cast<ULONG>(table.size()), &length)) == static_cast<NTSTATUS>(0xC0000004))
    table.resize(table.size() * 2);
  const auto* handles = reinterpret_cast<const THandleTable*>(table.data());
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, image.c_str()) != 0) continue;
    unsigned long count = 0;
    for (ULONG i = 0; status == 0 && i < handles->count; ++i)
      if (handles->entries[i].pid == entry.th32ProcessID) ++count;
    char line[96];
    std::snprintf(line, sizeof line, "{\"pid\":%lu,\"handles\":%lu}", entry.th32ProcessID, count);
    PrintLine(line);
  }
  CloseHandle(snapshot);
  return 0;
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
  if (args.size() >= 3 && args[0] == L"twin")
    return Twin(args[1], args[2], Option(args, L"--stop-file", L""),
                static_cast<DWORD>(std::wcstoul(Option(args, L"--timeout", L"120000").c_str(), nullptr, 10)));
  if (args.size() >= 3 && args[0] == L"slowcopy")
    return SlowCopy(args[1], args[2], static_cast<DWORD>(std::wcstoul(Option(args, L"--pieces", L"10").c_str(), nullptr, 10)),
                    static_cast<DWORD>(std::wcstoul(Option(args, L"--pause-ms", L"200").c_str(), nullptr, 10)));
  if (args.size() >= 2 && args[0] == L"hide") return Hide(args[1], args.size() > 2 && args[2] == L"--system");
  if (args.size() == 2 && args[0] == L"procinfo") return ProcInfo(args[1]);
  std::fputs("usage: wintool hold|spawn|loadlib|twin|slowcopy|hide|procinfo ... (see the head of wintool.cpp)\n", stderr);
  return 2;
}
