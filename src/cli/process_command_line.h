// The command processor: the first step of the main window's creation.
#pragma once

#include <optional>
#include <string>

#include "base/options.h"

namespace vantrelo {

class TPrinter;

// Runs the first command form present in `args`, in the fixed order (version, help, --set-default,
// --register, --unregister, -f, --unwatch, --watch, a bare file). Returns that command's exit code, or nothing when
// the window must open: `filePath` is then the file handed to the window (empty as a rule) and
// `pendingMessage` the text to show once it is up (empty as a rule). `caption` is the main
// window's caption, which -v, -h and the bare file's error boxes show. --watch and --unwatch run
// alone: given with another command, neither runs (RefuseBesideWatch).
std::optional<int> ProcessCommandLine(const TArguments& args, TPrinter& printer, const std::string& caption,
                                      std::string& filePath, std::string& pendingMessage);

}  // namespace vantrelo
