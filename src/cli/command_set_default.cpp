#include "base/console.h"
#include "base/text.h"
#include "cli/commands.h"
#include "printing/print_target.h"
#include "settings/extensions.h"
#include "settings/settings.h"

namespace vantrelo {

int SetDefaultCommand(const TArguments& args, TPrinter& printerObject) {
  std::string value;
  args.GetLongOption("set-default", value);
  const std::string printer = Trim(value);
  // An empty name removes the stored choice, so only a named printer must be installed.
  const std::string settings = SettingsFileName(args.ParamStr(0));
  TSettingsSnapshot stored(settings);
  if (!printer.empty() && !FindPrintTarget(printerObject, [&stored] { return stored.Values(); }, printer)) {
    if (stored.WasRead() && !stored.Result().Ok()) {
      // Whether it names a network printer cannot be known: the settings file cannot be read.
      ConsoleWriteLine("Could not write " + settings + ". " + SettingsRefusalText(stored.Result(), {}, {}, {}));
      return kExitWriteFailed;
    }
    ConsoleWriteLine("The specified printer does not exist!");
    return kExitPrinterMissing;
  }
  std::string ext;
  if (args.GetLongOption("ext", value)) ext = NormalizeExtension(value);

  std::string section, key, line;
  if (!ext.empty()) {
    section = kExtensionsSection, key = ext;
    line = "Printer for ." + ext + " files: " + printer;
  } else {
    section = kSettingsSection, key = kDefaultPrinterKey;
    line = "Default printer: " + printer;
  }
  const TSettingsResult result =
      printer.empty() ? RemoveSetting(settings, section, key) : StoreSetting(settings, section, key, printer);
  if (!result.Ok()) {
    const std::string reason = SettingsRefusalText(result, section, key, printer);
    ConsoleWriteLine("Could not write " + settings + ". " +
                     (reason.empty() ? "Make sure the folder is writable." : reason));
    return kExitWriteFailed;
  }
  ConsoleWriteLine(line);
  return kExitDone;
}

}  // namespace vantrelo
