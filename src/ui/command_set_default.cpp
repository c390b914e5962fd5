// Placeholder until the --set-default command lands.
#include "ui/commands.h"

namespace vantrelo {
int SetDefaultCommand(const TArguments&) { return kExitWriteFailed; }
}  // namespace vantrelo
