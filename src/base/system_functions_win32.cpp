#include "base/system_functions_win32.h"

namespace vantrelo {
namespace {

// The library of that name: the one already in the process (loaded through an import, in the
// system folder as the process searches only there) or loaded now from the system folder. Never
// freed: its functions are kept.
HMODULE SystemLibrary(const wchar_t* file) {
  if (HMODULE loaded = GetModuleHandleW(file)) return loaded;
  return LoadLibraryExW(file, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

template <typename F>
void Resolve(HMODULE library, const char* name, F& function) {
  function = library ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

#define VANTRELO_RESOLVE(name) Resolve(library, #name, functions.name);

template <typename T, typename Fill>
T Load(const wchar_t* file, Fill fill) {
  T functions;
  fill(SystemLibrary(file), functions);
  return functions;
}

}  // namespace

TWinspoolFunctions WinspoolFrom(const wchar_t* file) {
  return Load<TWinspoolFunctions>(file, [](HMODULE library, TWinspoolFunctions& functions) {
    VANTRELO_WINSPOOL_FUNCTIONS(VANTRELO_RESOLVE)
  });
}

const TWinspoolFunctions& Winspool() {
  static const TWinspoolFunctions functions = WinspoolFrom(L"winspool.drv");
  return functions;
}

// One accessor per library: its functions resolved once, on the first call (thread-safe).
#define VANTRELO_LIBRARY(Accessor, Type, file, LIST)                                            \
  const Type& Accessor() {                                                                      \
    static const Type loaded = Load<Type>(file, [](HMODULE library, Type& functions) { LIST(VANTRELO_RESOLVE) }); \
    return loaded;                                                                              \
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
