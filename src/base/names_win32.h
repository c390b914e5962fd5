// The one rule by which Windows names are told apart without letter case: files and folders,
// printers, the keys of kernel objects. A name's key is its upper-case form by the system's
// invariant table (ordinal: no linguistic folding, "Straße" is not "STRASSE"); two names are the
// same name when their keys are equal. Every such comparison and every key goes through here, so
// no two places can disagree about one name.
#pragma once

#include <string>
#include <string_view>

namespace vantrelo {

std::string NameKey(std::string_view name);

bool SameTextIgnoreCase(std::string_view a, std::string_view b);

}  // namespace vantrelo
