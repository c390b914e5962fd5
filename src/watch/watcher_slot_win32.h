// The watchers of a folder in this Windows session and `--unwatch`. Each watcher takes a slot of
// its own while it runs: a mutex it owns (its presence; a watcher that is killed lets it go) and
// an event that asks it to stop. A stop reaches exactly the watchers running when it is given:
// an event that stayed set would stop the next watcher of the folder too.
#pragma once

#include <functional>
#include <string>

#include "base/handles_win32.h"
#include "watch/watcher_names.h"

namespace vantrelo {

// The key under which the watchers of `folder` meet: its full path in one letter case. A folder
// reached under another path (a mapped drive and its UNC path) has another key.
std::string WatchedFolderKey(const std::string& folder);

class TWatcherSlot {
 public:
  // Takes a free slot for the folder with this key; none when all are taken.
  explicit TWatcherSlot(const std::string& folderKey);
  // Gives the slot up (its presence ends: an --unwatch waiting for it goes on).
  ~TWatcherSlot();
  TWatcherSlot(const TWatcherSlot&) = delete;
  TWatcherSlot& operator=(const TWatcherSlot&) = delete;
  bool Taken() const { return stop_.Valid(); }
  // Set when `--unwatch` asks this watcher to stop.
  HANDLE StopEvent() const { return stop_.Get(); }

 private:
  TObjectHandle presence_;
  TObjectHandle stop_;
};

// How --unwatch opens a watcher's objects by name; each returns null with the reason in
// GetLastError. The system's calls, or a test's refusals: a watcher started with other rights (an
// administrator's console, another user) made its objects with a default DACL and an integrity
// label that a normal console's process may not open.
struct TWatcherOpening {
  std::function<HANDLE(const std::string& name)> presence;  // SYNCHRONIZE on the presence mutex
  std::function<HANDLE(const std::string& name)> stop;      // EVENT_MODIFY_STATE on the stop event
};
const TWatcherOpening& SystemWatcherOpening();

// Asks every watcher of the folder with this key to stop, and waits up to `waitMs` for them to end.
TUnwatchResult StopWatchers(const std::string& folderKey, unsigned long waitMs,
                            const TWatcherOpening& opening = SystemWatcherOpening());

}  // namespace vantrelo
