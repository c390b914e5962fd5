// showtimer: times how long a program takes from its start until its window is visible, the same
// way for every program. It stays up and reads one command line per input line, so its own start
// is never timed. For each line it starts the program, polls every millisecond for a visible
// top-level window of that process, closes the window (WM_CLOSE) and waits for the process to end.
// One JSON line per run:
//   {"visible_ms":123.4,"exit_ms":140.2,"exit":0}   or   {"error":"..."}
// "exit_ms" is from the start until the process ended; a program still running 10 s after its
// window was closed is killed ("exit" is then -1). Lines are UTF-8; an empty line ends the tool.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindVisible(HWND h, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid != s->pid || !IsWindowVisible(h)) return TRUE;
  s->found = h;
  return FALSE;
}

double Ms(LARGE_INTEGER from, LARGE_INTEGER to, LARGE_INTEGER freq) {
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(freq.QuadPart);
}

std::wstring Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

void Error(const char* what) {
  std::printf("{\"error\":\"%s (%lu)\"}\n", what, GetLastError());
  std::fflush(stdout);
}

void RunOne(const std::string& commandLine, DWORD timeoutMs) {
  LARGE_INTEGER freq, start, seen, ended;
  QueryPerformanceFrequency(&freq);
  std::wstring cmd = Wide(commandLine);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    Error("CreateProcess failed");
    return;
  }
  Search s = {pi.dwProcessId, nullptr};
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&s));
    if (s.found || WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0 || GetTickCount64() > end) break;
    Sleep(1);
  }
  QueryPerformanceCounter(&seen);
  if (!s.found) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::printf("{\"error\":\"no visible window\"}\n");
    std::fflush(stdout);
    return;
  }
  PostMessageW(s.found, WM_CLOSE, 0, 0);
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    WaitForSingleObject(pi.hProcess, 5000);
  } else {
    GetExitCodeProcess(pi.hProcess, &code);
  }
  QueryPerformanceCounter(&ended);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  std::printf("{\"visible_ms\":%.3f,\"exit_ms\":%.3f,\"exit\":%ld}\n", Ms(start, seen, freq), Ms(start, ended, freq),
              static_cast<long>(code));
  std::fflush(stdout);
}

}  // namespace

int wmain() {
  char line[8192];
  while (std::fgets(line, sizeof line, stdin)) {
    std::string cmd(line);
    while (!cmd.empty() && (cmd.back() == '\n' || cmd.back() == '\r')) cmd.pop_back();
    if (cmd.empty()) break;
    RunOne(cmd, 30000);
  }
  return 0;
}
