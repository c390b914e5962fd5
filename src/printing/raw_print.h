// Sending one file, unchanged, to one printer as a single raw spooler document.
#pragma once

#include <string>

#include "printing/print_target.h"
#include "printing/printer.h"

namespace vantrelo {

// Reads the whole file, closes it, and sends its bytes through `printer` to `printerName` (an installed printer) as
// one raw document, offering all remaining bytes with each write until every byte is accepted or
// the spooler takes no more; the document is ended in either case. Raises a std::runtime_error
// (EPrinter for the printer's own errors) whose message says what went wrong; an empty, unreadable
// or locked file, or one too large to hold in memory, raises before any printer is touched.
void PrintRawFile(TPrinter& printer, const std::string& fileName, const std::string& printerName);

// PrintRawFile to wherever `target` is: an installed printer as above, or a network printer, whose
// bytes go over one TCP connection (see SendToNetworkPrinter) after the same checks of the file.
void PrintRawFile(TPrinter& printer, const std::string& fileName, const TPrintTarget& target);

// True when a file (not a folder) exists at `path`; long paths included.
bool FileExists(const std::string& path);

}  // namespace vantrelo
