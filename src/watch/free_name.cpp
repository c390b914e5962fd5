#include "watch/free_name.h"

#include "base/text.h"

namespace vantrelo {
namespace {

// The first `units` UTF-16 code units of `text`, a surrogate pair never cut in two.
std::u16string CutUnits(std::u16string text, std::size_t units) {
  if (text.size() <= units) return text;
  text.resize(units);
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  return text;
}

bool EndsBadly(char16_t c) { return c == u' ' || c == u'.'; }

}  // namespace

std::string NumberedName(std::string_view name, std::uint64_t n) {
  if (n <= 1) return std::string(name);
  const std::size_t extension = ExtractFileExt(name).size();
  const std::string_view stem = name.substr(0, name.size() - extension);
  return std::string(stem) + " (" + std::to_string(n) + ")" + std::string(name.substr(stem.size()));
}

std::string FittedName(std::string_view name, std::uint64_t n, std::size_t maxUnits) {
  const std::u16string whole = Utf8ToUtf16(name, true);
  const std::u16string number = n <= 1 ? std::u16string() : u" (" + Utf8ToUtf16(std::to_string(n)) + u")";
  if (whole.size() + number.size() <= maxUnits) return NumberedName(name, n);
  std::u16string extension = Utf8ToUtf16(ExtractFileExt(name), true);
  // At least one character of the stem stays beside the extension; else the extension goes too.
  if (extension.size() + number.size() + 1 > maxUnits) extension.clear();
  const std::u16string stem(whole.substr(0, whole.size() - extension.size()));
  const std::size_t kept = extension.size() + number.size();
  const std::size_t room = maxUnits > kept ? maxUnits - kept : 1;
  std::u16string cut = CutUnits(stem, room);
  // Only a stem that ends the name must not end in a blank or a dot.
  if (number.empty() && extension.empty())
    while (!cut.empty() && EndsBadly(cut.back())) cut.pop_back();
  if (cut.empty()) cut = u"_";
  return Utf16ToUtf8(cut + number + extension, true);
}

std::string FreeName(std::string_view name, const std::function<bool(const std::string&)>& taken,
                     std::size_t maxUnits) {
  const std::string first = FittedName(name, 1, maxUnits);
  if (!taken(first)) return first;
  // Numbers are handed out upwards, so the taken ones are mostly 2..k: gallop past them, then
  // halve the gap between the last taken and the first free number found.
  std::uint64_t low = 1, high = 2;
  while (taken(FittedName(name, high, maxUnits))) {
    low = high;
    high = high * 2 - 1;
    if (high > (std::uint64_t{1} << 62)) return FittedName(name, high, maxUnits);  // beyond any folder
  }
  while (high - low > 1) {
    const std::uint64_t middle = low + (high - low) / 2;
    if (taken(FittedName(name, middle, maxUnits)))
      low = middle;
    else
      high = middle;
  }
  return FittedName(name, high, maxUnits);
}

}  // namespace vantrelo
