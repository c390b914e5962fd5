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
  F(EndDocPrinter) F(AbortPrinter)
#define VANTRELO_IPHLPAPI_FUNCTIONS(F) F(GetTcpTable) F(GetTcp6Table)
#define VANTRELO_NTDLL_FUNCTIONS(F) F(NtQueryVolumeInformationFile)
#define VANTRELO_USER32_FUNCTIONS(F) \
  F(GetDpiForSystem) F(GetDpiForWindow) F(AdjustWindowRectExForDpi) F(SystemParametersInfoForDpi)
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

// Each library's functions, loaded on the first call and kept.
const TWinspoolFunctions& Winspool();
const TIphlpapiFunctions& Iphlpapi();
const TNtdllFunctions& Ntdll();
const TUser32Functions& User32();
const TShcoreFunctions& Shcore();
const TComctl32Functions& Comctl32();
const TComdlg32Functions& Comdlg32();
const TUxthemeFunctions& Uxtheme();

// The spooler's functions from another file in the system folder (a test names one that lacks
// them); loaded now and kept.
TWinspoolFunctions WinspoolFrom(const wchar_t* file);

}  // namespace vantrelo
