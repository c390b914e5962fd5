// Start-up: safe DLL search, the arguments, the printer object, the main window.
#include <windows.h>

#include <exception>
#include <string>

#include "printing/printer.h"
#include "printing/spooler_win32.h"
#include "ui/form1.h"
#include "utils/console.h"
#include "utils/module_path.h"
#include "utils/options.h"
#include "utils/text_win32.h"

using namespace vantrelo;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Libraries come from the system folder only, never from the executable's folder.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetArgs(TArguments(ModulePath(), Narrow(GetCommandLineW())));

  // The printer object: cheap to create; the spooler is loaded and the printers listed on first use.
  TWin32Spooler spooler;
  TWinPrinter printer(spooler);
  InstallPrinter(&printer);

  TForm1 form1;
  try {
    form1.FormCreate();
  } catch (const std::exception& e) {
    // An unexpected failure while the window is created is reported, and the window still opens.
    MessageBoxW(nullptr, Wide(e.what()).c_str(), L"Vantrelo", MB_OK | MB_ICONERROR);
  }
  if (form1.CommandExitCode()) return *form1.CommandExitCode();
  return form1.ShowAndRun();
}
