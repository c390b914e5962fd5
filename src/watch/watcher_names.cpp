#include "watch/watcher_names.h"

namespace vantrelo {

std::string FolderKey(std::string_view upperPath) {
  // 64-bit FNV-1a: two folders of one session colliding is out of reach.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : upperPath) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string key(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) key[static_cast<std::size_t>(i)] = kHex[hash & 15];
  return key;
}

std::string WatcherPresenceName(std::string_view folderKey, int slot) {
  return "Local\\Vantrelo.Watcher." + std::string(folderKey) + "." + std::to_string(slot);
}

std::string WatcherStopName(std::string_view folderKey, int slot) {
  return "Local\\Vantrelo.Unwatch." + std::string(folderKey) + "." + std::to_string(slot);
}

}  // namespace vantrelo
