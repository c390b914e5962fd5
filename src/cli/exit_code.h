// The process's exit codes: the only result a calling script sees besides the console line.
#pragma once

namespace vantrelo {

enum ExitCode : int {
  kExitDone = 0,  // done, or the window was closed
  kExitFileMissing = 1,
  kExitPrinterMissing = 2,
  kExitPrintFailed = 3,
  kExitWriteFailed = 4,
  // The main window cannot be made at all (a build without its designed layout, or a system that
  // refuses the window): never 0, so that no caller takes it for success.
  kExitStartupFailed = 5,
  // --confirm: the printer has the whole job and did not confirm, within the time, that it printed
  // it (or cannot be asked): the job must not be sent again.
  kExitNotConfirmed = 6,
};

}  // namespace vantrelo
