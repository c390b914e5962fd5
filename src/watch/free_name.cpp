#include "watch/free_name.h"

#include "base/text.h"

namespace vantrelo {

std::string NumberedName(std::string_view name, std::uint64_t n) {
  if (n <= 1) return std::string(name);
  const std::size_t extension = ExtractFileExt(name).size();
  const std::string_view stem = name.substr(0, name.size() - extension);
  return std::string(stem) + " (" + std::to_string(n) + ")" + std::string(name.substr(stem.size()));
}

std::string FreeName(std::string_view name, const std::function<bool(const std::string&)>& taken) {
  if (!taken(std::string(name))) return std::string(name);
  // Numbers are handed out upwards, so the taken ones are mostly 2..k: gallop past them, then
  // halve the gap between the last taken and the first free number found.
  std::uint64_t low = 1, high = 2;
  while (taken(NumberedName(name, high))) {
    low = high;
    high = high * 2 - 1;
    if (high > (std::uint64_t{1} << 62)) return NumberedName(name, high);  // beyond any folder
  }
  while (high - low > 1) {
    const std::uint64_t middle = low + (high - low) / 2;
    if (taken(NumberedName(name, middle)))
      low = middle;
    else
      high = middle;
  }
  return NumberedName(name, high);
}

}  // namespace vantrelo
