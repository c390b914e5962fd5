#include <windows.h>

#include "base/console.h"
#include "base/text_win32.h"

namespace vantrelo {

namespace {
HANDLE g_consoleHandle = nullptr;
bool g_consoleLookedUp = false;

bool IsUsable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// One write; a line longer than a DWORD can count is cut, which no command produces.
DWORD Count(size_t n) { return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(n); }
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
  const std::string line = text + "\r\n";
  DWORD written = 0, mode = 0;
  if (GetConsoleMode(g_consoleHandle, &mode)) {
    // A console window shows bytes in its own code page (OEM by default), which would garble
    // every character beyond ASCII: it is given the characters themselves. Pipes and files
    // still get the UTF-8 bytes.
    const std::wstring wide = Wide(line);
    WriteConsoleW(g_consoleHandle, wide.data(), Count(wide.size()), &written, nullptr);
    return;
  }
  WriteFile(g_consoleHandle, line.data(), Count(line.size()), &written, nullptr);
}

}  // namespace vantrelo
