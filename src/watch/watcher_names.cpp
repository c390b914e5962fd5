#include "watch/watcher_names.h"

#include "base/object_names.h"

namespace vantrelo {

std::string WatcherPresenceName(std::string_view folderKey, int slot) {
  return SessionObjectName("Watcher", std::string(folderKey) + "." + std::to_string(slot));
}

std::string WatcherStopName(std::string_view folderKey, int slot) {
  return SessionObjectName("Unwatch", std::string(folderKey) + "." + std::to_string(slot));
}

}  // namespace vantrelo
