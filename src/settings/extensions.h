// The normal form of file extensions and extension lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrelo {

inline constexpr const char* kDefaultExtensionList = "zpl,epl,dpl,ipl";

// Trimmed, A-Z lowered, without one leading "*" and then one leading ".".
std::string NormalizeExtension(std::string_view ext);
// The normalised, non-empty extensions of a list separated by "," ";" blanks or line breaks,
// each once in order of first appearance, joined by ","; an extension holding a double quote is
// quoted with its quotes doubled. An item written in exactly that quoted form is read unquoted,
// so a stored list normalises to itself.
std::string NormalizeExtensionList(std::string_view list);

// The extensions of NormalizeExtensionList(list), in order, unquoted (what a caller iterates).
std::vector<std::string> NormalizedExtensions(std::string_view list);
// Joins extensions by "," with the quoting of a normalised list.
std::string JoinExtensionList(const std::vector<std::string>& extensions);

}  // namespace vantrelo
