// --register[=<list>] and --unregister.
#include "associations/associations.h"
#include "base/console.h"
#include "cli/commands.h"
#include "settings/extensions.h"

namespace vantrelo {

int RegisterCommand(const TArguments& args) {
  std::string list;
  args.GetLongOption("register", list);
  // A list with no usable extension is treated like no list at all: both register the default
  // types.
  if (NormalizeExtensionList(list).empty()) list = kDefaultExtensionList;
  if (!RegisterAssociations(list, args.ParamStr(0))) {
    ConsoleWriteLine("Could not create the file association.");
    return kExitWriteFailed;
  }
  // The message shows the normalized list, not the text as typed.
  ConsoleWriteLine("These file types will now be printed with Vantrelo: " + NormalizeExtensionList(list));
  return kExitDone;
}

int UnregisterCommand() {
  const std::string removed = UnregisterAssociations();
  // Finding nothing to remove is still success, so running the command twice returns kExitDone
  // both times.
  if (removed.empty())
    ConsoleWriteLine("There were no file associations to remove.");
  else
    ConsoleWriteLine("Removed file associations: " + removed);
  return kExitDone;
}

}  // namespace vantrelo
