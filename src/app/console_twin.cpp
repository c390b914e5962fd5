// vantrelo.com, the console twin of vantrelo.exe. A console finds it before the .exe (PATHEXT)
// when "vantrelo" is typed, and waits for it, as it does not for a GUI program: so the prompt
// comes back only when the command is done, and %ERRORLEVEL% / $LASTEXITCODE hold its exit code.
// It starts vantrelo.exe beside it with its own command line unchanged (vantrelo.exe takes its
// argument 0 from its module, not from the text) and its standard handles, waits for it and ends
// with its exit code. It parses nothing and decides nothing.
#include <windows.h>

#include <string>

#include "base/console.h"
#include "base/handles_win32.h"
#include "base/module_path.h"
#include "base/system_error.h"
#include "base/text_win32.h"
#include "cli/exit_code.h"

using namespace vantrelo;

namespace {

// A standard handle as the child can receive it: handed-over handles must be inheritable.
HANDLE Inherited(DWORD which) {
  HANDLE h = GetStdHandle(which);
  if (h && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return h;
}

}  // namespace

int wmain() {
  std::wstring exe = Wide(ModulePath());
  exe.resize(exe.find_last_of(L'\\') + 1);  // the folder, with its backslash
  exe += L"vantrelo.exe";
  std::wstring commandLine = GetCommandLineW();

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = Inherited(STD_INPUT_HANDLE);
  startup.hStdOutput = Inherited(STD_OUTPUT_HANDLE);
  startup.hStdError = Inherited(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    ConsoleWriteLine("Could not start " + Narrow(exe) + ": " + SystemErrorText(GetLastError()));
    return kExitStartupFailed;
  }
  TObjectHandle process(started.hProcess), thread(started.hThread);
  // As long as vantrelo.exe runs: a console waits as long for any program it starts.
  WaitForSingleObject(process.Get(), INFINITE);
  DWORD code = kExitStartupFailed;
  GetExitCodeProcess(process.Get(), &code);
  return static_cast<int>(code);
}
