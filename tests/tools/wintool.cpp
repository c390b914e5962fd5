// wintool: small Windows-side helpers for the hardening end-to-end tests.
//
//   wintool.exe hold <path> [--share none|read|write|rw|rwd] [--seconds N]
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
//   wintool.exe slowcopy <from> <to> [--pieces N] [--pause-ms M]
//       Writes a new file <to> with the bytes of <from> as a slow writer does: open all along
//       (others may read, not write), in N pieces (default 10) with M ms between them (default
//       200); prints {"open":true} once the file exists and {"done":true} when it is closed.
//   wintool.exe hide <path> [--system]
//       Gives the file the hidden (and the system) attribute.
//   wintool.exe procinfo <image name>
//       Prints {"pid":P,"handles":H} for each running process of that image name (vantrelo.exe),
//       the handles as the system's handle table counts them.
//
// Stand-ins for vantrelo.exe beside vantrelo.com (copied there under that name; the twin passes
// its command line on, so the first word is vantrelo.com's):
//   wintool.exe emit <step>...
//       Runs the steps in order and ends with exit code 0 (or the last exit=N):
//         out=<hex> / err=<hex>    one WriteFile of those bytes to standard output / error
//         burst=<out|err>,<bytes>,<chunk>   that many bytes (a counting pattern) in writes of <chunk>
//         bursts=<bytes>,<chunk>   the same to both, one chunk to each in turn
//         await=<path>             waits (at most 60 s) until the file exists
//         echo-stdin               copies standard input to standard output until it ends
//         linger=<path>            starts "wintool linger <path>" with our standard handles
//         exit=<code>
//   wintool.exe linger <path>
//       Holds its standard handles until the file exists (at most 120 s).
//   wintool.exe stopwait <path>
//       Opens the stop event of its own process (as vantrelo.exe does) and prints "Waiting for
//       a stop request." (or "No stop event." and ends with 5); once the event is set prints
//       "Stop requested.", waits until the file exists, prints "Stopped." and ends with 3. Ends
//       with 4 when no request comes within 60 s.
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
  if (share == L"rwd") mode = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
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

// Starts `exe` with `line` as its command line and this program's standard handles.
bool StartWithOurHandles(const std::wstring& exe, std::wstring line, PROCESS_INFORMATION& pi) {
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  pi = {};
  return CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi) != FALSE;
}

int Spawn(const std::wstring& exe, const std::wstring& commandLine, DWORD timeoutMs) {
  PROCESS_INFORMATION pi;
  if (!StartWithOurHandles(exe, Unescape(commandLine), pi)) {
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

bool WriteAll(DWORD which, const std::string& bytes) {
  HANDLE h = GetStdHandle(which);
  size_t at = 0;
  while (at < bytes.size()) {
    DWORD written = 0;
    if (!WriteFile(h, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &written, nullptr)) return false;
    at += written;
  }
  return true;
}

std::string FromHex(const std::wstring& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::wcstoul(hex.substr(i, 2).c_str(), nullptr, 16));
  return bytes;
}

bool AwaitFile(const std::wstring& path, DWORD seconds) {
  for (DWORD waited = 0; waited < seconds * 20; ++waited) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(50);
  }
  return false;
}

// Byte i of a burst: a pattern that shows a lost, doubled or reordered chunk.
std::string Pattern(size_t from, size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((from + i) % 251);
  return bytes;
}

int Emit(const std::vector<std::wstring>& steps) {
  int code = 0;
  for (const std::wstring& step : steps) {
    const size_t eq = step.find(L'=');
    const std::wstring key = step.substr(0, eq), value = eq == std::wstring::npos ? L"" : step.substr(eq + 1);
    bool ok = true;
    if (key == L"out" || key == L"err") {
      ok = WriteAll(key == L"out" ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE, FromHex(value));
    } else if (key == L"burst" || key == L"bursts") {
      std::vector<std::wstring> parts;
      for (size_t at = 0;;) {
        const size_t comma = value.find(L',', at);
        parts.push_back(value.substr(at, comma - at));
        if (comma == std::wstring::npos) break;
        at = comma + 1;
      }
      const bool both = key == L"bursts";
      if (parts.size() != (both ? 2u : 3u)) return 2;
      const size_t total = std::wcstoull(parts[both ? 0 : 1].c_str(), nullptr, 10);
      const size_t chunk = std::wcstoull(parts[both ? 1 : 2].c_str(), nullptr, 10);
      const DWORD only = parts[0] == L"err" ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
      for (size_t at = 0; ok && at < total && chunk > 0; at += chunk) {
        const std::string bytes = Pattern(at, chunk < total - at ? chunk : total - at);
        ok = both ? WriteAll(STD_OUTPUT_HANDLE, bytes) && WriteAll(STD_ERROR_HANDLE, bytes) : WriteAll(only, bytes);
      }
    } else if (key == L"await") {
      ok = AwaitFile(value, 60);
    } else if (key == L"echo-stdin") {
      char buf[4096];
      DWORD got = 0;
      while (ok && ReadFile(GetStdHandle(STD_INPUT_HANDLE), buf, sizeof buf, &got, nullptr) && got > 0)
        ok = WriteAll(STD_OUTPUT_HANDLE, std::string(buf, got));
    } else if (key == L"linger") {
      wchar_t self[MAX_PATH];
      GetModuleFileNameW(nullptr, self, MAX_PATH);
      PROCESS_INFORMATION pi;
      ok = StartWithOurHandles(self, L"wintool linger \"" + value + L"\"", pi);
      if (ok) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
      }
    } else if (key == L"exit") {
      code = static_cast<int>(std::wcstoul(value.c_str(), nullptr, 10));
    } else {
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "wintool: %ls failed: %lu\n", step.c_str(), GetLastError());
      return 125;
    }
  }
  return code;
}

int StopWait(const std::wstring& path) {
  const std::string name = vantrelo::StopEventName(GetCurrentProcessId());
  HANDLE stop = OpenEventA(SYNCHRONIZE, FALSE, name.c_str());
  if (!stop) {
    WriteAll(STD_OUTPUT_HANDLE, "No stop event.\r\n");
    return 5;
  }
  WriteAll(STD_OUTPUT_HANDLE, "Waiting for a stop request.\r\n");
  if (WaitForSingleObject(stop, 60000) != WAIT_OBJECT_0) return 4;
  WriteAll(STD_OUTPUT_HANDLE, "Stop requested.\r\n");
  AwaitFile(path, 60);
  WriteAll(STD_OUTPUT_HANDLE, "Stopped.\r\n");
  return 3;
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
  if (args.size() >= 3 && args[0] == L"slowcopy")
    return SlowCopy(args[1], args[2], static_cast<DWORD>(std::wcstoul(Option(args, L"--pieces", L"10").c_str(), nullptr, 10)),
                    static_cast<DWORD>(std::wcstoul(Option(args, L"--pause-ms", L"200").c_str(), nullptr, 10)));
  if (args.size() >= 2 && args[0] == L"hide") return Hide(args[1], args.size() > 2 && args[2] == L"--system");
  if (args.size() == 2 && args[0] == L"procinfo") return ProcInfo(args[1]);
  if (!args.empty() && args[0] == L"emit") return Emit(std::vector<std::wstring>(args.begin() + 1, args.end()));
  if (args.size() == 2 && args[0] == L"linger") return AwaitFile(args[1], 120) ? 0 : 1;
  if (args.size() == 2 && args[0] == L"stopwait") return StopWait(args[1]);
  std::fputs("usage: wintool hold|spawn|loadlib|slowcopy|hide|procinfo|emit|linger|stopwait ... (see the head of "
             "wintool.cpp)\n",
             stderr);
  return 2;
}
