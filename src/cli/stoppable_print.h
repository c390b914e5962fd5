// A print from the command line that can be stopped from outside the process: by the console
// twin (Ctrl+C, Ctrl+Break, its console closed) and by the end of the Windows session.
#pragma once

#include <functional>
#include <string>

#include "printing/confirm.h"
#include "printing/print_target.h"
#include "printing/printer.h"

namespace vantrelo {

// Prints `file` to `target` and gives the command's exit code: kExitDone, or kExitPrintFailed
// after `report` was given the error's message ("The print was cancelled." for a stop). A print
// stuck in a call that a stop cannot interrupt is given a few seconds; then `report` is called from
// another thread with the cancel's message and the process ends at once with kExitPrintFailed.
// With `confirm`, the print waits until the printer confirms the job (a stop ends that wait, and
// the job stays with the printer): kExitNotConfirmed after `unconfirmed` was given what the printer
// reports when it did not.
int StoppablePrint(TPrinter& printer, const std::string& file, const TPrintTarget& target,
                   const std::function<void(const std::string& error)>& report, const TConfirmRequest* confirm = nullptr,
                   const std::function<void(const std::string& reports)>& unconfirmed = {});

}  // namespace vantrelo
