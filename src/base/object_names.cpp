#include "base/object_names.h"

#include <cstdint>

#include "base/text.h"

namespace vantrelo {

std::string ObjectKey(std::string_view key) {
  // Two objects of one session colliding is out of reach.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char16_t unit : Utf8ToUtf16(key, true)) {
    hash = (hash ^ (unit & 0xFFu)) * 1099511628211ull;
    hash = (hash ^ ((unit >> 8) & 0xFFu)) * 1099511628211ull;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string id(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) id[static_cast<std::size_t>(i)] = kHex[hash & 15];
  return id;
}

}  // namespace vantrelo
