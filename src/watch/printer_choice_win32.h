// The printer for one file of the hot folder, chosen afresh for each file so that a change of the
// settings takes effect without a restart: the -p printer, else the one the settings choose
// (the extension's printer, Vantrelo's default, the Windows default).
#pragma once

#include <optional>
#include <string>

#include "printing/print_target.h"
#include "printing/printer.h"
#include "settings/settings.h"

namespace vantrelo {

struct THotFolderPrinter {
  // Where the file goes; none while it must wait (what for: `subject`, why: `why`).
  std::optional<TPrintTarget> target;
  // What the file waits for as long as it waits ("Zebra", "the settings file ..."), and why (a
  // sentence).
  std::string subject;
  std::string why;
  // The one name of what it waits for: files with one key wait together.
  std::string key;
};

// `file` is the file's path (its extension chooses); `settings` are read for this file alone. A
// settings file that exists but cannot be read makes the file wait: printing to the Windows
// default instead of the printer the settings name would put a label on the wrong printer.
THotFolderPrinter PrinterForFile(TPrinter& printer, TSettingsSnapshot& settings, const std::string& explicitName,
                                 const std::string& file);

}  // namespace vantrelo
