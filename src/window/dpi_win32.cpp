/*
 * Reads pixel densities through the newer system functions where they are present, and otherwise
 * falls back to the system density and finally to the design density.
 */
#include "window/dpi.h"

#include "base/handles_win32.h"
#include "base/system_functions_win32.h"
#include "window/scaling.h"

namespace vantrelo {

int SystemDpi() {
  if (auto f = User32().GetDpiForSystem) return static_cast<int>(f());
  TWindowDc dc(GetDC(nullptr), {nullptr});
  const int dpi = dc ? GetDeviceCaps(dc.Get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : kDesignPixelsPerInch;
}

HMONITOR PrimaryMonitor() {
  const POINT origin = {0, 0};
  // The primary monitor's top left corner is the origin of the virtual screen.
  return MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
}

int DpiForWindow(HWND hwnd) {
  if (hwnd) {
    if (auto f = User32().GetDpiForWindow)
      if (UINT dpi = f(hwnd)) return static_cast<int>(dpi);
    return SystemDpi();
  }
  if (auto f = Shcore().GetDpiForMonitor) {
    UINT x = 0, y = 0;
    if (SUCCEEDED(f(PrimaryMonitor(), MDT_EFFECTIVE_DPI, &x, &y)) && x) return static_cast<int>(x);
  }
  return SystemDpi();
}

}  // namespace vantrelo
