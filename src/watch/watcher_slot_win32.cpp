#include "watch/watcher_slot_win32.h"

#include <vector>

#include "base/names_win32.h"
#include "base/object_names.h"
#include "base/paths.h"
#include "base/text_win32.h"
#include "watch/watcher_names.h"

namespace vantrelo {

std::string WatchedFolderKey(const std::string& folder) {
  const std::string full = FullFolderPath(folder);
  return ObjectKey(NameKey(full.empty() ? folder : full));
}

TWatcherSlot::TWatcherSlot(const std::string& folderKey) {
  for (int slot = 0; slot < kWatcherSlots; ++slot) {
    // Owned from the start: the slot is ours only when the name was free.
    TObjectHandle presence(CreateMutexW(nullptr, TRUE, Wide(WatcherPresenceName(folderKey, slot)).c_str()));
    if (!presence || GetLastError() == ERROR_ALREADY_EXISTS) continue;
    TObjectHandle stop(CreateEventW(nullptr, TRUE, FALSE, Wide(WatcherStopName(folderKey, slot)).c_str()));
    if (!stop) continue;
    // The event of an earlier watcher in this slot, still held by an --unwatch that set it: it
    // was meant for that watcher, not for this one.
    if (GetLastError() == ERROR_ALREADY_EXISTS) ResetEvent(stop.Get());
    presence_ = std::move(presence);
    stop_ = std::move(stop);
    return;
  }
}

TWatcherSlot::~TWatcherSlot() {
  if (presence_) ReleaseMutex(presence_.Get());
}

const TWatcherOpening& SystemWatcherOpening() {
  static const TWatcherOpening opening{
      [](const std::string& name) { return OpenMutexW(SYNCHRONIZE, FALSE, Wide(name).c_str()); },
      [](const std::string& name) { return OpenEventW(EVENT_MODIFY_STATE, FALSE, Wide(name).c_str()); }};
  return opening;
}

TUnwatchResult StopWatchers(const std::string& folderKey, unsigned long waitMs, const TWatcherOpening& opening) {
  TUnwatchResult result;
  std::vector<TObjectHandle> running;
  for (int slot = 0; slot < kWatcherSlots; ++slot) {
    // A name that is not there is a free slot; one that is there but refused is a watcher all the
    // same, of other rights, which this process cannot stop.
    TObjectHandle presence(opening.presence(WatcherPresenceName(folderKey, slot)));
    if (!presence) {
      if (GetLastError() == ERROR_ACCESS_DENIED) ++result.refused;
      continue;
    }
    TObjectHandle stop(opening.stop(WatcherStopName(folderKey, slot)));
    if (!stop) {
      if (GetLastError() == ERROR_ACCESS_DENIED) ++result.refused;
      continue;
    }
    if (!SetEvent(stop.Get())) {
      ++result.refused;
      continue;
    }
    ++result.asked;
    running.push_back(std::move(presence));
  }
  const ULONGLONG end = GetTickCount64() + waitMs;
  for (const TObjectHandle& presence : running) {
    const ULONGLONG now = GetTickCount64();
    const DWORD left = now < end ? static_cast<DWORD>(end - now) : 0;
    // The watcher lets its presence go when it ends, or the system does when it was killed.
    const DWORD r = WaitForSingleObject(presence.Get(), left);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) continue;
    ReleaseMutex(presence.Get());  // the wait took it
    ++result.stopped;
  }
  return result;
}

}  // namespace vantrelo
