// The command forms that ProcessCommandLine tries, in its order. Each one that ends the process
// returns its exit code; nothing here ends the process itself.
#pragma once

#include <optional>
#include <string>

#include "base/options.h"
#include "cli/exit_code.h"

namespace vantrelo {

class TPrinter;

int VersionCommand(const std::string& caption);                // -v, --version
int HelpCommand(const TArguments& args, const std::string& caption, TPrinter& printer);  // -h, --help
int SetDefaultCommand(const TArguments& args, TPrinter& printerObject);  // --set-default[=<printer>] [--ext=<ext>]
int RegisterCommand(const TArguments& args);                   // --register[=<list>]
int UnregisterCommand();                                       // --unregister
int PrintFileCommand(const TArguments& args, TPrinter& printer);  // -f <file> [-p <printer>]
// --watch or --unwatch with another command: says which, and gives the exit code; nothing
// otherwise (each runs on its own, so another command beside it would be left undone).
std::optional<int> RefuseBesideWatch(const TArguments& args);
int UnwatchCommand(const std::string& folder);                 // --unwatch=<folder>
int WatchCommand(const TArguments& args, TPrinter& printer, const std::string& folder);  // --watch=<folder> [-p <printer>]
// A bare file as argument 1. Returns the exit code, or nothing when the window must open with
// the file; then `pendingMessage` says why.
std::optional<int> BareFileCommand(const TArguments& args, TPrinter& printer, const std::string& caption,
                                   std::string& pendingMessage);

}  // namespace vantrelo
