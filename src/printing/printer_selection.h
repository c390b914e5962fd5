// Which printer a file goes to, and whether a printer is installed.
#pragma once

#include <string>

#include "printing/printer.h"

namespace vantrelo {

// The printer for `fileName`: `explicitName` (the -p value) trimmed; else the printer stored in
// [Extensions] for the file's extension; else DefaultPrinter in [Settings]; else, when printers are
// installed, the Windows default printer (or the first listed). The first step that names a printer
// decides, installed or not; empty when none does. `fileName` may be empty.
// The stored choices are read from the settings file `settingsFile`.
std::string ResolvePrinter(TPrinter& printer, const std::string& settingsFile, const std::string& explicitName,
                           const std::string& fileName);

// True when `name` (as given, not trimmed) is a listed printer, letter case ignored, or a network
// printer: one named in the settings file `settingsFile` or a direct address.
bool PrinterExists(TPrinter& printer, const std::string& settingsFile, const std::string& name);

}  // namespace vantrelo
