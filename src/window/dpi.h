// Pixel densities as the system reports them, and the system functions looked up at run time.
#pragma once

#include <windows.h>

namespace vantrelo {

// Functions that older systems lack, or whose libraries need not be loaded before the window
// exists, are looked up at run time; null when absent. The process searches the system folder only.
template <class F>
F LoadProc(const wchar_t* dll, const char* name) {
  HMODULE m = GetModuleHandleW(dll);
  if (!m) m = LoadLibraryW(dll);
  if (!m) return nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

// The system-wide density (96 when unknown).
int SystemDpi();

// The monitor density of a window, or of the primary monitor for null (96 when unknown).
int DpiForWindow(HWND hwnd);

HMONITOR PrimaryMonitor();

}  // namespace vantrelo
