// Placeholder until the association commands land.
#include "ui/commands.h"

namespace vantrelo {
int RegisterCommand(const TArguments&) { return kExitWriteFailed; }
int UnregisterCommand() { return kExitDone; }
}  // namespace vantrelo
