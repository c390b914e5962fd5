#include "window/dpi.h"

#include "base/handles_win32.h"
#include "window/scaling.h"

namespace vantrelo {

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

}  // namespace

int SystemDpi() {
  if (auto f = LoadProc<GetDpiForSystemFn>(L"user32.dll", "GetDpiForSystem")) return static_cast<int>(f());
  TWindowDc dc(GetDC(nullptr), {nullptr});
  const int dpi = dc ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : kDesignPixelsPerInch;
}

HMONITOR PrimaryMonitor() {
  const POINT origin = {0, 0};
  return MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
}

int DpiForWindow(HWND hwnd) {
  if (hwnd) {
    if (auto f = LoadProc<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow"))
      if (UINT dpi = f(hwnd)) return static_cast<int>(dpi);
    return SystemDpi();
  }
  if (auto f = LoadProc<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor")) {
    UINT x = 0, y = 0;
    if (SUCCEEDED(f(PrimaryMonitor(), 0 /* effective */, &x, &y)) && x) return static_cast<int>(x);
  }
  return SystemDpi();
}

}  // namespace vantrelo
