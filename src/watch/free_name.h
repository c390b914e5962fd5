// Names for files put aside in Printing\, Printed\ and Failed\: nothing there is ever replaced,
// so a name already taken gets a number ("label (2).zpl"), kept before the extension so that a
// file put back into the hot folder still goes to its extension's printer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantrelo {

// `name` with the number `n` before its extension: "label.zpl", 2 -> "label (2).zpl";
// "README", 3 -> "README (3)". The number 1 is the name itself.
std::string NumberedName(std::string_view name, std::uint64_t n);

// A free name for `name` where `taken` tells which names are in use: the name itself when free,
// else a numbered one. Numbers are given in the order files come; a folder that already holds
// thousands of a name is searched in a few dozen looks (by halving), not one look per number.
// A name found free may be taken by someone else the next moment: the caller's move, which
// replaces nothing, tells, and it asks again.
std::string FreeName(std::string_view name, const std::function<bool(const std::string&)>& taken);

}  // namespace vantrelo
