#include <windows.h>

#include "base/console.h"
#include "base/text_win32.h"

namespace vantrelo {

namespace {
HANDLE g_consoleHandle = nullptr;
bool g_consoleLookedUp = false;

bool IsUsable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
}  // namespace

void ConsoleWriteLine(const std::string& text) {
  if (!g_consoleLookedUp) {
    g_consoleLookedUp = true;
    g_consoleHandle = GetStdHandle(STD_OUTPUT_HANDLE);
    if (!IsUsable(g_consoleHandle)) {
      g_consoleHandle = nullptr;
      if (AttachConsole(ATTACH_PARENT_PROCESS))
        g_consoleHandle = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    }
  }
  if (!IsUsable(g_consoleHandle)) return;
  std::string line = text + "\r\n";
  DWORD written = 0;
  // One write; a line longer than a DWORD can count is cut, which no command produces.
  DWORD size = line.size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(line.size());
  WriteFile(g_consoleHandle, line.data(), size, &written, nullptr);
}

void ShowErrorBox(const std::string& title, const std::string& text) {
  std::wstring t = Wide(title), m = Wide(text);
  MessageBoxW(nullptr, m.c_str(), t.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace vantrelo
