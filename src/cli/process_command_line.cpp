/*
 * Tests the command forms one after another and returns at the first match, so the order of the
 * tests decides which of several given options wins. The commands' own functions do the work and
 * give the exit code.
 */
#include "cli/process_command_line.h"

#include "cli/commands.h"

namespace vantrelo {

std::optional<int> ProcessCommandLine(const TArguments& args, TPrinter& printer, const std::string& caption,
                                      std::string& filePath, std::string& pendingMessage) {
  filePath.clear();
  std::string value;
  // Must come before the other tests, since a match there would already have run its command.
  if (const std::optional<int> refused = RefuseBesideWatch(args)) return refused;
  if (args.OptionGiven('v', "version")) return VersionCommand(caption);
  if (args.OptionGiven('h', "help")) return HelpCommand(args, caption, printer);
  if (args.GetLongOption("set-default", value)) return SetDefaultCommand(args, printer);
  if (args.GetLongOption("register", value)) return RegisterCommand(args);
  if (args.GetLongOption("unregister", value)) return UnregisterCommand();
  if (args.OptionGiven('f')) return PrintFileCommand(args, printer);
  if (args.GetLongOption("unwatch", value)) return UnwatchCommand(value);
  if (args.GetLongOption("watch", value)) return WatchCommand(args, printer, value);
  const std::string& first = args.ParamStr(1);
  if (args.ParamCount() >= 1 && (first.empty() || first[0] != '-')) {
    std::optional<int> code = BareFileCommand(args, printer, caption, pendingMessage);
    // No code means that the window takes the file over; otherwise `filePath` stays empty.
    if (!code) filePath = first;
    return code;
  }
  return std::nullopt;  // the window opens
}

}  // namespace vantrelo
