// How the watchers of one folder in one Windows session find each other: `--unwatch` sets the
// stop event of each watcher of the folder and waits for its presence to end. Each watcher has a
// slot of its own, named after the folder and its number, so a stop reaches only the watchers
// that run when it is given, never one started later.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vantrelo {

// Watchers of one folder at most at once, in one session.
inline constexpr int kWatcherSlots = 64;

// The presence of the watcher in `slot` (a mutex it owns while it runs; a killed watcher lets it
// go) and its stop event, both in the session's own namespace.
std::string WatcherPresenceName(std::string_view folderKey, int slot);
std::string WatcherStopName(std::string_view folderKey, int slot);

// What an --unwatch found.
struct TUnwatchResult {
  int asked = 0;    // watchers told to stop
  int stopped = 0;  // of them, those that ended within the wait
  int refused = 0;  // watchers whose objects this process may not open (started with other rights)
};

// The line an --unwatch of `folder` says; an error when a watcher runs that it may not stop.
TResult<std::string> UnwatchLine(const std::string& folder, const TUnwatchResult& result);

}  // namespace vantrelo
