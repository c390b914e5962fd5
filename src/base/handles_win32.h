// The Windows handle kinds, each owned by a TUniqueHandle.
#pragma once

#include <windows.h>

#include "base/unique_handle.h"

namespace vantrelo {

// A handle that stands for something: neither null nor INVALID_HANDLE_VALUE (standard handles
// may be either when there is none).
inline bool IsUsable(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }

// Kernel objects, closed alike; files and pipes fail as INVALID_HANDLE_VALUE, mutexes, events,
// processes and threads as null.
template <bool NullIsInvalid>
struct TKernelCloser {
  using Type = HANDLE;
  static Type Invalid() { return NullIsInvalid ? nullptr : INVALID_HANDLE_VALUE; }
  bool Close(Type h) const { return CloseHandle(h) != FALSE; }
};
using TFileHandle = TUniqueHandle<TKernelCloser<false>>;
using TObjectHandle = TUniqueHandle<TKernelCloser<true>>;

struct TFindCloser {  // FindFirstFileW
  using Type = HANDLE;
  static Type Invalid() { return INVALID_HANDLE_VALUE; }
  bool Close(Type h) const { return FindClose(h) != FALSE; }
};
using TFindHandle = TUniqueHandle<TFindCloser>;

struct TKeyCloser {  // an open registry key
  using Type = HKEY;
  static Type Invalid() { return nullptr; }
  bool Close(Type h) const { return RegCloseKey(h) == ERROR_SUCCESS; }
};
using TKeyHandle = TUniqueHandle<TKeyCloser>;

struct TLibraryCloser {  // LoadLibraryExW
  using Type = HMODULE;
  static Type Invalid() { return nullptr; }
  bool Close(Type h) const { return FreeLibrary(h) != FALSE; }
};
using TLibraryHandle = TUniqueHandle<TLibraryCloser>;

template <class T>
struct TGdiObjectCloser {  // fonts, brushes and the like
  using Type = T;
  static Type Invalid() { return nullptr; }
  bool Close(Type h) const { return DeleteObject(h) != FALSE; }
};
using TFontHandle = TUniqueHandle<TGdiObjectCloser<HFONT>>;

struct TWindowDcCloser {  // GetDC and GetWindowDC: released to the window they came from
  using Type = HDC;
  HWND window = nullptr;
  static Type Invalid() { return nullptr; }
  bool Close(Type h) const { return ReleaseDC(window, h) != 0; }
};
using TWindowDc = TUniqueHandle<TWindowDcCloser>;

}  // namespace vantrelo
