// Start-up: safe DLL search, the arguments, the printer object, the application object, the main window.
#include <windows.h>

#include <exception>
#include <memory>

#include "printing/printer.h"
#include "printing/spooler_win32.h"
#include "window/application.h"
#include "window/form1.h"
#include "base/module_path.h"
#include "base/options.h"
#include "base/text_win32.h"

using namespace vantrelo;

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Libraries come from the system folder only, never from the executable's folder.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetArgs(TArguments(ModulePath(), Narrow(GetCommandLineW())));

  // The printer object: cheap to create; the spooler is loaded and the printers listed on first use.
  TWin32Spooler spooler;
  TWinPrinter printer(spooler);
  InstallPrinter(&printer);

  Application().Title = "Vantrelo";
  Application().Scaled = true;
  Application().Initialize();

  // Loading the designed layout is a small text parse; windows come only after the commands.
  std::unique_ptr<TForm1> form1;
  try {
    form1 = std::make_unique<TForm1>();
  } catch (const std::exception& e) {
    Application().ShowException(e.what());
    return kExitStartupFailed;
  }
  Form1 = form1.get();
  Application().CreateForm(*form1);  // FormCreate: a command ends the process here
  if (form1->CommandExitCode()) return *form1->CommandExitCode();
  return Application().Run();
}
