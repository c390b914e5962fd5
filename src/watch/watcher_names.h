// How the watchers of one folder in one Windows session find each other: `--unwatch` sets the
// stop event of each watcher of the folder and waits for its presence to end. Each watcher has a
// slot of its own, named after the folder and its number, so a stop reaches only the watchers
// that run when it is given, never one started later.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrelo {

// Watchers of one folder at most at once, in one session.
inline constexpr int kWatcherSlots = 64;

// The presence of the watcher in `slot` (a mutex it owns while it runs; a killed watcher lets it
// go) and its stop event, both in the session's own namespace.
std::string WatcherPresenceName(std::string_view folderKey, int slot);
std::string WatcherStopName(std::string_view folderKey, int slot);

}  // namespace vantrelo
