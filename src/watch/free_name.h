// Names for files put aside in Printing\, Printed\ and Failed\: nothing there is ever replaced,
// so a name already taken gets a number ("label (2).zpl"), kept before the extension so that a
// file put back into the hot folder still goes to its extension's printer. A name is never longer
// than a file system takes: a long one is shortened in its stem, its extension kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vantrelo {

// The longest name (in UTF-16 code units) that Windows file systems take for one file: NTFS,
// exFAT, FAT's long names, ReFS and SMB shares.
inline constexpr std::size_t kMaxNameUnits = 255;

// `name` with the number `n` before its extension: "label.zpl", 2 -> "label (2).zpl";
// "README", 3 -> "README (3)". The number 1 is the name itself.
std::string NumberedName(std::string_view name, std::uint64_t n);

// NumberedName cut to at most `maxUnits` UTF-16 code units: the stem is shortened (never inside a
// character) and the number and the extension kept; an extension that leaves no room for a stem
// is cut with it. A name that would end in a blank or a dot (which Windows drops) loses them.
std::string FittedName(std::string_view name, std::uint64_t n, std::size_t maxUnits = kMaxNameUnits);

// A free name for `name` where `taken` tells which names are in use: the name itself when free
// (shortened to `maxUnits`), else a numbered one (FittedName). Numbers are given in the order
// files come; a folder that already holds thousands of a name is searched in a few dozen looks
// (by halving), not one look per number. A name found free may be taken by someone else the next
// moment: the caller's move, which replaces nothing, tells, and it asks again.
std::string FreeName(std::string_view name, const std::function<bool(const std::string&)>& taken,
                     std::size_t maxUnits = kMaxNameUnits);

}  // namespace vantrelo
