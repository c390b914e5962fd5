// A print that waits until the printer confirms that it printed the job (TPrintControl::confirm).
#pragma once

#include "printing/print_pump.h"
#include "printing/print_target.h"
#include "printing/printer.h"

namespace vantrelo {

// How many of the file's first bytes tell its language.
inline constexpr std::size_t kJobHeadSize = 1024;

// Prints `file` to `target` as PrintRawFile does, then waits, within `control.confirm`'s time,
// until the printer confirms that it printed the job:
//  - a job whose first command is ZPL, to a printer whose address is known, is preceded by a
//    status question (a printer that reports a fault gets nothing until it is ready, or raises
//    "The printer reports: <fault>. Nothing was sent." once the time is up) and followed by
//    status questions until the printer has printed it;
//  - a job to an installed printer is followed in the spooler's queue until the spooler has
//    handed it to the printer;
//  - a printer that cannot be asked (another language, no address) is never confirmed, unless
//    the request asks for a confirmation only where one is possible: then it prints as without.
// Raises as PrintRawFile does; ENotConfirmed (Unconfirmed in the progress) once the printer has
// the job without confirming it.
void PrintConfirmed(TPrinter& printer, TPrintSource& file, const TPrintTarget& target, const TPrintControl& control);

// Asks again about the job that PrintConfirmed last sent to `target` and left unconfirmed (a job
// that could be asked about): one more wait of `control.confirm`'s time, on connections of our
// own, going on from what the request's trace kept of the earlier waits (an installed printer's
// job is first followed in the spooler's queue until it was handed over). Returns once the
// printer confirms it; raises ENotConfirmed as PrintConfirmed does, EPrintCancelled for the cancel.
void ConfirmAgain(TPrinter& printer, const TPrintTarget& target, const TPrintControl& control);

}  // namespace vantrelo
