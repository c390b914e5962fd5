// Placeholder until the help command lands.
#include "ui/commands.h"

namespace vantrelo {
int HelpCommand(const std::string&) { return kExitDone; }
}  // namespace vantrelo
