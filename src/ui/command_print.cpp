// Placeholder until the print commands land.
#include "ui/commands.h"

namespace vantrelo {
int PrintFileCommand(const TArguments&) { return kExitPrintFailed; }
std::optional<int> BareFileCommand(const TArguments&, const std::string&, std::string&) { return kExitPrintFailed; }
}  // namespace vantrelo
