#include <windows.h>

#include "base/console.h"
#include "base/console_target_win32.h"
#include "base/text_win32.h"

namespace vantrelo {

namespace {
TConsoleTarget g_target;
bool g_targetFound = false;

// One write; a line longer than a DWORD can count is cut, which no command produces.
DWORD Count(size_t n) { return n > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(n); }
}  // namespace

void ConsoleWriteLine(const std::string& text) {
  if (!g_targetFound) {
    g_targetFound = true;
    g_target = FindConsoleTarget(WindowsConsole());
  }
  if (!g_target.handle) return;
  const std::string line = text + "\r\n";
  DWORD written = 0;
  if (g_target.characters) {
    // A console window shows bytes in its own code page (OEM by default), which would garble
    // every character beyond ASCII: it is given the characters themselves. Pipes and files
    // still get the UTF-8 bytes.
    const std::wstring wide = Wide(line);
    WriteConsoleW(g_target.handle, wide.data(), Count(wide.size()), &written, nullptr);
    return;
  }
  WriteFile(g_target.handle, line.data(), Count(line.size()), &written, nullptr);
}

}  // namespace vantrelo
