// Printer names are compared by one rule, the spooler's (TSpooler::SameName, reached through
// TPrinter::SameName): whole names, letter case ignored as Windows ignores it. Code that compares
// printer names takes the rule as a value, so that it is tested natively with one of the test's.
#pragma once

#include <functional>
#include <string_view>

namespace vantrelo {

using TSameName = std::function<bool(std::string_view, std::string_view)>;

}  // namespace vantrelo
