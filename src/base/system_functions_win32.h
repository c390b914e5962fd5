// Every function Vantrelo takes from a system library at run time, in one list. A library is
// loaded from the system folder only (never from the executable's folder or the current one, where
// a planted copy could wait), on the first use of any of its functions, and kept for the process:
// a command such as -v loads none of them, a print loads only the spooler. A function the system
// lacks (an older Windows) is null, and its caller takes the older way.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winternl.h>
// After the sockets' headers: the TCP tables.
#include <iphlpapi.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellscalingapi.h>
#include <uxtheme.h>
#include <winspool.h>

namespace vantrelo {

// The lists: the library's file, then its functions.
#define VANTRELO_WINSPOOL_FUNCTIONS(F)                                                                      \
  F(EnumPrintersW) F(GetDefaultPrinterW) F(OpenPrinterW) F(ClosePrinter) F(DocumentPropertiesW)           \
  F(GetPrinterDriverW) F(StartDocPrinterW) F(StartPagePrinter) F(WritePrinter) F(EndPagePrinter)         \
  F(EndDocPrinter) F(AbortPrinter) F(GetJobW) F(EnumJobsW)     \
  F(XcvDataW)
#define VANTRELO_IPHLPAPI_FUNCTIONS(F) F(GetExtendedTcpTable) F(GetTcp6Table)
#define VANTRELO_NTDLL_FUNCTIONS(F) F(NtQueryVolumeInformationFile) F(NtQueryInformationFile)
#define VANTRELO_USER32_FUNCTIONS(F)                                                                 \
  F(GetDpiForSystem) F(GetDpiForWindow) F(AdjustWindowRectExForDpi) F(SystemParametersInfoForDpi) \
  F(SystemParametersInfoW)
#define VANTRELO_SHCORE_FUNCTIONS(F) F(GetDpiForMonitor)
#define VANTRELO_COMCTL32_FUNCTIONS(F) F(InitCommonControlsEx)
#define VANTRELO_COMDLG32_FUNCTIONS(F) F(GetOpenFileNameW)
#define VANTRELO_UXTHEME_FUNCTIONS(F) F(OpenThemeData) F(CloseThemeData) F(DrawThemeBackground)

#define VANTRELO_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;

struct TWinspoolFunctions {
  VANTRELO_WINSPOOL_FUNCTIONS(VANTRELO_FUNCTION_POINTER)
};
struct TIphlpapiFunctions {
  VANTRELO_IPHLPAPI_FUNCTIONS(VANTRELO_FUNCTION_POINTER)
};
struct TNtdllFunctions {
  VANTRELO_NTDLL_FUNCTIONS(VANTRELO_FUNCTION_POINTER)
};
struct TUser32Functions {
  VANTRELO_USER32_FUNCTIONS(VANTRELO_FUNCTION_POINTER)
};
struct TShcoreFunctions {
  VANTRELO_SHCORE_FUNCTIONS(VANTRELO_FUNCTION_POINTER)
};
struct TComctl32Functions {
  VANTRELO_COMCTL32_FUNCTIONS(VANTRELO_FUNCTION_POINTER)
};
struct TComdlg32Functions {
  VANTRELO_COMDLG32_FUNCTIONS(VANTRELO_FUNCTION_POINTER)
};
struct TUxthemeFunctions {
  VANTRELO_UXTHEME_FUNCTIONS(VANTRELO_FUNCTION_POINTER)
};

#undef VANTRELO_FUNCTION_POINTER

// The library of that name: the one already in the process (loaded through an import, in the
// system folder as the process searches only there) or loaded now from the system folder. Never
// freed: its functions are kept.
inline HMODULE SystemLibrary(const wchar_t* file) {
  if (HMODULE loaded = GetModuleHandleW(file)) return loaded;
  return LoadLibraryExW(file, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

template <typename F>
void ResolveSystemFunction(HMODULE library, const char* name, F& function) {
  function = library ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

#define VANTRELO_RESOLVE(name) ResolveSystemFunction(library, #name, functions.name);

// The spooler's functions from `file` in the system folder (a test names one that lacks them);
// loaded now and kept.
inline TWinspoolFunctions WinspoolFrom(const wchar_t* file) {
  TWinspoolFunctions functions;
  const HMODULE library = SystemLibrary(file);
  VANTRELO_WINSPOOL_FUNCTIONS(VANTRELO_RESOLVE)
  return functions;
}

// Each library's functions, loaded on the first call and kept (thread-safe). Defined here, so a
// program names only the libraries it uses (the console twin none of them).
#define VANTRELO_LIBRARY(Accessor, Type, file, LIST)   \
  inline const Type& Accessor() {                      \
    static const Type loaded = [] {                    \
      Type functions;                                  \
      const HMODULE library = SystemLibrary(file);     \
      LIST(VANTRELO_RESOLVE)                           \
      return functions;                                \
    }();                                               \
    return loaded;                                     \
  }

inline const TWinspoolFunctions& Winspool() {
  static const TWinspoolFunctions functions = WinspoolFrom(L"winspool.drv");
  return functions;
}
VANTRELO_LIBRARY(Iphlpapi, TIphlpapiFunctions, L"iphlpapi.dll", VANTRELO_IPHLPAPI_FUNCTIONS)
VANTRELO_LIBRARY(Ntdll, TNtdllFunctions, L"ntdll.dll", VANTRELO_NTDLL_FUNCTIONS)
VANTRELO_LIBRARY(User32, TUser32Functions, L"user32.dll", VANTRELO_USER32_FUNCTIONS)
VANTRELO_LIBRARY(Shcore, TShcoreFunctions, L"shcore.dll", VANTRELO_SHCORE_FUNCTIONS)
VANTRELO_LIBRARY(Comctl32, TComctl32Functions, L"comctl32.dll", VANTRELO_COMCTL32_FUNCTIONS)
VANTRELO_LIBRARY(Comdlg32, TComdlg32Functions, L"comdlg32.dll", VANTRELO_COMDLG32_FUNCTIONS)
VANTRELO_LIBRARY(Uxtheme, TUxthemeFunctions, L"uxtheme.dll", VANTRELO_UXTHEME_FUNCTIONS)

#undef VANTRELO_LIBRARY
#undef VANTRELO_RESOLVE

}  // namespace vantrelo
