// Start-up: safe DLL search, the arguments, the printer object, the application object, the main
// window. The window's creation runs the command processor, which may end the start here.
#include <windows.h>

#include <memory>

#include "base/module_path.h"
#include "base/options.h"
#include "base/text_win32.h"
#include "cli/exit_code.h"
#include "printing/printer.h"
#include "printing/spooler_win32.h"
#include "window/application.h"
#include "window/form1.h"

using namespace vantrelo;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Libraries come from the system folder only, never from the executable's folder.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  const TArguments args(ModulePath(), Narrow(GetCommandLineW()));

  // The printer object: cheap to create; the spooler is loaded and the printers listed on first use.
  TWin32Spooler spooler;
  TWinPrinter printer(spooler);

  // Nothing heavy happens before the commands: windows, fonts and common controls are made with
  // the main window, after the command line has had its chance to end the process.
  Application().Title = "Vantrelo";
  Application().Scaled = true;

  // Loading the designed layout is a small text parse; windows come only after the commands.
  std::unique_ptr<TForm1> Form1;
  try {
    Form1 = std::make_unique<TForm1>(args, printer);
  } catch (...) {
    Application().HandleException();
    return kExitStartupFailed;
  }
  Application().CreateForm(*Form1);  // FormCreate: a command ends the process here
  if (Form1->CommandExitCode()) return *Form1->CommandExitCode();
  return Application().Run();
}
