// Sending one file, unchanged, to one printer as a single raw job.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "printing/print_pump.h"
#include "printing/print_target.h"
#include "printing/printer.h"

namespace vantrelo {

// The sink of one job to wherever `target` is: one raw spooler document through `printer` for an
// installed printer, one TCP connection for a network printer. Made now: raises when the printer
// cannot be reached or refuses the job.
std::unique_ptr<TPrintSink> OpenPrintSink(TPrinter& printer, const TPrintTarget& target, std::uint64_t size,
                                          const TPrintControl& control);

// Sends `source` to `target` as one job through the print loop: followed until the printer confirms
// it when `control.confirm` asks for that (PrintConfirmed), else done once the printer has it.
void PrintSource(TPrinter& printer, TPrintSource& source, const TPrintTarget& target, const TPrintControl& control);

// Opens the file and takes its size (TPrintFile: a missing, unreadable, empty or non-disk file
// raises before any printer is touched), then sends exactly that many bytes through the print
// loop to the sink for `target`. A read error, a printer that stops taking bytes ("Only N of M
// bytes were sent to the printer.") or a cancel aborts the job: no partial job prints. Raises a
// std::runtime_error (EPrinter for the printer object's own errors, EPrintCancelled for a cancel)
// whose message says what went wrong. The file is closed on every path. `control` gives the
// cancel to listen to and the progress to report, both optional; the progress tells a printer
// that was never reached (Unreached) from one that failed part-way.
void PrintRawFile(TPrinter& printer, const std::string& fileName, const TPrintTarget& target,
                  const TPrintControl& control = {});

}  // namespace vantrelo
