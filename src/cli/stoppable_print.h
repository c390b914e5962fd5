// A print from the command line that can be stopped from outside the process: by the console
// twin (Ctrl+C, Ctrl+Break, its console closed) and by the end of the Windows session.
#pragma once

#include <functional>
#include <string>

#include "printing/print_target.h"
#include "printing/printer.h"

namespace vantrelo {

// Prints `file` to `target` and gives the command's exit code: kExitDone, or kExitPrintFailed
// after `report` was given the error's message ("The print was cancelled." for a stop). A print
// stuck in a call that a stop cannot interrupt is given a few seconds; then `report` is called from
// another thread with the cancel's message and the process ends at once with kExitPrintFailed.
int StoppablePrint(TPrinter& printer, const std::string& file, const TPrintTarget& target,
                   const std::function<void(const std::string& error)>& report);

}  // namespace vantrelo
