// Pixel densities as the system reports them.
#pragma once

#include <windows.h>

namespace vantrelo {

// The system-wide density (96 when unknown).
int SystemDpi();

// The monitor density of a window, or of the primary monitor for null (96 when unknown).
int DpiForWindow(HWND hwnd);

HMONITOR PrimaryMonitor();

}  // namespace vantrelo
