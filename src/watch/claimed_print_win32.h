// The print of a claimed file, read through the handle the claim holds: a program that holds the
// file with every sharing allowed (a rename in progress, a virus scanner) cannot make the print
// fail to open it, and the file printed is the one claimed, whatever happens to its name.
#pragma once

#include <cstdint>

#include "printing/print_pump.h"
#include "printing/print_target.h"
#include "printing/printer.h"
#include "watch/claim_win32.h"
#include "watch/folder_system_win32.h"

namespace vantrelo {

// Prints the claimed file to `target` as PrintRawFile prints a file by name: its size taken first
// (an empty file, or one whose size cannot be taken, raises before any printer is touched), then
// every byte through the print loop (PrintConfirmed when `control.confirm` is set). Raises what the
// print raises; `control` as for PrintRawFile.
// `read` counts the bytes read from the file for the printer: while it is 0, nothing of the file
// was handed on (what the printer took, the progress's `sent`, may be known only later, or never);
// with a confirmation the job's first bytes are read before the printer is touched, and nothing
// was handed on either until the progress's `begun`.
void PrintClaimedFile(TPrinter& printer, const TClaimedFile& file, const TPrintTarget& target,
                      const TPrintControl& control, std::uint64_t& read, TFolderSystem& system = WindowsFolderSystem());

}  // namespace vantrelo
