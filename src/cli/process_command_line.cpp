#include "cli/commands.h"
#include "window/form1.h"

namespace vantrelo {

std::optional<int> TForm1::ProcessCommandLine(std::string& filePath) {
  filePath.clear();
  const TArguments& args = Args();
  std::string value;
  if (args.OptionGiven('v', "version")) return VersionCommand(Caption());
  if (args.OptionGiven('h', "help")) return HelpCommand(Caption());
  if (args.GetLongOption("set-default", value)) return SetDefaultCommand(args);
  if (args.GetLongOption("register", value)) return RegisterCommand(args);
  if (args.GetLongOption("unregister", value)) return UnregisterCommand();
  if (args.OptionGiven('f')) return PrintFileCommand(args);
  const std::string& first = args.ParamStr(1);
  if (args.ParamCount() >= 1 && (first.empty() || first[0] != '-')) {
    std::optional<int> code = BareFileCommand(args, Caption(), PendingMessage);
    if (!code) filePath = first;
    return code;
  }
  return std::nullopt;  // the window opens
}

}  // namespace vantrelo
