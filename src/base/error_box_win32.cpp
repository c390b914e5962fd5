// Apart from the console line, so that a program that only writes lines (the console twin) does
// not load the window library.
#include <windows.h>

#include "base/console.h"
#include "base/text_win32.h"

namespace vantrelo {

void ShowErrorBox(const std::string& title, const std::string& text) {
  std::wstring t = Wide(title), m = Wide(text);
  MessageBoxW(nullptr, m.c_str(), t.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace vantrelo
