/*
 * FormCreate runs the command line and keeps its exit code; ShowAndRun builds a window centred on
 * the primary screen and pumps messages until it closes. The two meet in WndProc's quit message:
 * destroying the window posts it, and that ends the loop.
 */
#include "ui/form1.h"

#include <windows.h>

#include "utils/text_win32.h"

namespace vantrelo {

namespace {
const wchar_t kClassName[] = L"TForm1";

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}
}  // namespace

TForm1::TForm1() : caption_("Corvanti Vantrelo Utility") {}
TForm1::~TForm1() = default;

void TForm1::FormCreate() {
  commandExitCode_ = ProcessCommandLine(filePath_);
}

int TForm1::ShowAndRun() {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.hIcon = LoadIconW(inst, L"MAINICON");
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // The client area is to be 474 by 238; AdjustWindowRect grows the rectangle by the frame and
  // caption, so the outer size is taken from its edges.
  RECT r = {0, 0, 474, 238};
  AdjustWindowRect(&r, style, FALSE);
  int w = r.right - r.left, h = r.bottom - r.top;
  int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  std::wstring caption = Wide(caption_);
  HWND hwnd = CreateWindowExW(0, kClassName, caption.c_str(), style, x, y, w, h, nullptr, nullptr, inst, nullptr);
  if (!hwnd) return 0;
  handle_ = hwnd;
  ShowWindow(hwnd, SW_SHOWNORMAL);
  MSG msg;
  // GetMessageW gives 0 for the quit message and -1 on an error; both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace vantrelo
