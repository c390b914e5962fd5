#include "watch/retry_schedule.h"

#include <algorithm>

namespace vantrelo {

std::chrono::seconds PrinterRetryDelay(int failedTries) {
  // A printer switched off and on, or a cable plugged back, is there again within seconds; one
  // that stays away is not asked more than once a minute.
  static constexpr int kSteps[] = {3, 5, 10, 20, 40, 60};
  const int last = static_cast<int>(std::size(kSteps)) - 1;
  return std::chrono::seconds(kSteps[std::clamp(failedTries - 1, 0, last)]);
}

std::chrono::milliseconds BusyFileDelay(int busyTries) {
  // A writer usually closes its file within moments; one that writes for minutes is looked at
  // twice a second. (Under Windows the close itself is not announced to a watcher.)
  const int shift = std::clamp(busyTries - 1, 0, 4);
  return std::chrono::milliseconds(std::min(500, 60 << shift));
}

std::chrono::seconds TWaitingPrinters::Failed(const std::string& key, TClock::time_point now) {
  TState& state = printers_[key];
  ++state.failedTries;
  const std::chrono::seconds pause = PrinterRetryDelay(state.failedTries);
  state.nextTry = now + pause;
  return pause;
}

void TWaitingPrinters::Succeeded(const std::string& key) { printers_.erase(key); }

bool TWaitingPrinters::Waiting(const std::string& key, TClock::time_point now) const {
  const auto it = printers_.find(key);
  return it != printers_.end() && now < it->second.nextTry;
}

std::optional<TWaitingPrinters::TClock::time_point> TWaitingPrinters::NextTry(TClock::time_point now) const {
  std::optional<TClock::time_point> next;
  for (const auto& [key, state] : printers_)
    if (state.nextTry > now && (!next || state.nextTry < *next)) next = state.nextTry;
  return next;
}

}  // namespace vantrelo
