// Sending one file, unchanged, to one printer as a single raw spooler document.
#pragma once

#include <string>

#include "printing/print_target.h"
#include "printing/printer.h"

namespace vantrelo {

// Opens the file and takes its size (TPrintFile: a missing, unreadable, empty or non-disk file
// raises before any printer is touched), then sends exactly that many bytes through `printer` to
// `printerName` (an installed printer) as one document, in pieces of kPrintPieceSize, each
// offered until the spooler has taken all of it. A read error, or a spooler that stops taking
// bytes ("Only N of M bytes were sent to the printer."), aborts the document: no partial job
// prints. Raises a std::runtime_error (EPrinter for the printer's own errors) whose message says
// what went wrong. The file is closed on every path.
void PrintRawFile(TPrinter& printer, const std::string& fileName, const std::string& printerName);

// PrintRawFile to wherever `target` is: an installed printer as above, or a network printer, whose
// bytes go over one TCP connection (see SendToNetworkPrinter) after the same checks of the file.
void PrintRawFile(TPrinter& printer, const std::string& fileName, const TPrintTarget& target);

// True when a file (not a folder) exists at `path`; long paths included.
bool FileExists(const std::string& path);

}  // namespace vantrelo
