// When a hot folder tries again: a printer that could not take a job (nothing of it was sent) is
// left alone for a few seconds, then for longer after each failed try, at most a minute; a file
// that another program still has open is looked at again soon, then less often.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <unordered_map>

namespace vantrelo {

// The pause after `failedTries` tries in a row (1 or more) that a printer could not take.
std::chrono::seconds PrinterRetryDelay(int failedTries);

// The pause after `busyTries` looks in a row (1 or more) that found a file still open.
std::chrono::milliseconds BusyFileDelay(int busyTries);

// The printers that could not take a job, each with its next try. A printer is known by a key
// (its name in one letter case, or what stands for "no printer").
class TWaitingPrinters {
 public:
  using TClock = std::chrono::steady_clock;

  // A try failed: returns the pause until the next one.
  std::chrono::seconds Failed(const std::string& key, TClock::time_point now);
  // A try went through: the printer is no longer waited for.
  void Succeeded(const std::string& key);
  // Whether files for this printer still wait (their next try is not due yet).
  bool Waiting(const std::string& key, TClock::time_point now) const;
  // The earliest try after `now`, if any printer still waits (one whose try is due waits for a
  // file to try it with).
  std::optional<TClock::time_point> NextTry(TClock::time_point now) const;

 private:
  struct TState {
    int failedTries = 0;
    TClock::time_point nextTry{};
  };
  std::unordered_map<std::string, TState> printers_;
};

}  // namespace vantrelo
