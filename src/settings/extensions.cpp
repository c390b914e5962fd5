#include "settings/extensions.h"

#include <unordered_set>

#include "base/text.h"

namespace vantrelo {
namespace {

bool IsListSeparator(char c) { return c == ',' || c == ';' || c == ' ' || c == '\r' || c == '\n'; }

// A piece written exactly as a normalised list quotes an extension: enclosed in double quotes,
// every quote inside doubled. Read back unquoted, so that a stored list normalises to itself.
bool Unquote(std::string_view s, std::string& out) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
  std::string inner;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if (s[i] == '"') {
      if (i + 2 >= s.size() || s[i + 1] != '"') return false;
      ++i;
    }
    inner.push_back(s[i]);
  }
  out = std::move(inner);
  return true;
}

}  // namespace

std::string NormalizeExtension(std::string_view ext) {
  std::string r = AsciiLower(Trim(ext));
  if (!r.empty() && r.front() == '*') r.erase(0, 1);
  if (!r.empty() && r.front() == '.') r.erase(0, 1);
  return r;
}

std::vector<std::string> NormalizedExtensions(std::string_view list) {
  std::vector<std::string> result;
  std::unordered_set<std::string> seen;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t end = pos;
    while (end < list.size() && !IsListSeparator(list[end])) ++end;
    std::string_view piece = list.substr(pos, end - pos);
    pos = end + 1;
    if (piece.empty()) continue;

    std::string unquoted;
    std::string ext = Unquote(Trim(piece), unquoted) ? NormalizeExtension(unquoted) : NormalizeExtension(piece);
    if (ext.empty()) continue;
    // Every extension is already lower case in ASCII, so equal texts are the case-blind duplicates.
    if (seen.insert(ext).second) result.push_back(std::move(ext));
  }
  return result;
}

std::string JoinExtensionList(const std::vector<std::string>& extensions) {
  std::string out;
  for (size_t i = 0; i < extensions.size(); ++i) {
    const std::string& e = extensions[i];
    if (i > 0) out.push_back(',');
    if (e.find('"') == std::string::npos)
      out += e;
    else
      out += "\"" + ReplaceAll(e, "\"", "\"\"") + "\"";
  }
  return out;
}

std::string NormalizeExtensionList(std::string_view list) { return JoinExtensionList(NormalizedExtensions(list)); }

}  // namespace vantrelo
