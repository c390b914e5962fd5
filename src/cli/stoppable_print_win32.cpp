/*
 * Runs the print on the calling thread while a stop watch turns an outside stop into a cancel
 * request. The catch blocks only note the outcome; it is reported after the watch was asked for
 * the right to do so, so that a stop already reported is not followed by a second message.
 */
#include "cli/stoppable_print.h"

#include <windows.h>

#include "base/cancel.h"
#include "base/exception_message.h"
#include "base/stop_watch_win32.h"
#include "base/text.h"
#include "cli/exit_code.h"
#include "printing/raw_print.h"

namespace vantrelo {

int StoppablePrint(TPrinter& printer, const std::string& file, const TPrintTarget& target,
                   const std::function<void(const std::string& error)>& report, const TConfirmRequest* confirm,
                   const std::function<void(const std::string& reports)>& unconfirmed) {
  // Declared before the watch and so destroyed after it: the watch's stop handler refers to this
  // token.
  TCancelToken cancel;
  TStopWatchOptions options;
  options.onStop = [&cancel](TStopCause) { cancel.Request(); };
  options.reason = "Printing " + ExtractFileName(file) + " to " + target.name;
  options.onForcedStop = [&report](TStopCause) { report(EPrintCancelled().what()); };
  options.forcedExitCode = kExitPrintFailed;
  TStopWatch watch(std::move(options));
  std::string error;
  bool failed = false, notConfirmed = false;
  try {
    PrintRawFile(printer, file, target, {&cancel, nullptr, confirm});
  } catch (const ENotConfirmed& e) {
    // Kept apart from a failure: the printer has the job, so the exit code must differ.
    notConfirmed = true;
    error = e.what();
  } catch (...) {
    failed = true;
    error = CurrentExceptionMessage();
  }
  if (!watch.ClaimOutcome()) AwaitForcedEnd();  // the watch has reported the stop
  if (notConfirmed) {
    if (unconfirmed) unconfirmed(error);
    return kExitNotConfirmed;
  }
  if (!failed) return kExitDone;
  report(error);  // before the watch ends: the session's end waits for it
  return kExitPrintFailed;
}

}  // namespace vantrelo
