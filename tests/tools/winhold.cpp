// winhold: keeps Wine's desktop and system processes up for a whole test run. It owns one hidden
// top-level window (so the desktop process starts once) and waits until it is closed or killed.
#include <windows.h>

#include <cstdio>

// Never links or loads winspool.drv: see tools.cmake.
namespace {
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(hwnd, msg, wp, lp);
}
}  // namespace

int wmain() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"VantreloRigHold";
  if (!RegisterClassW(&wc)) return 1;
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"Vantrelo rig holder", WS_OVERLAPPED, 0, 0, 1, 1,
                              nullptr, nullptr, wc.hInstance, nullptr);
  if (!hwnd) return 1;
  std::printf("{\"ready\":true}\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
