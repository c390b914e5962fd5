// The files of a hot folder in the order they arrived, each with what the watcher knows of it.
// A file seen arriving on its own (a notification) joins the end; files that a look at the whole
// folder finds at once arrived together and join in name order.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantrelo {

// The order of names that arrived together: as a person reads a listing, letter case aside and
// runs of digits by their value (label-2 before label-10); names equal so are taken byte by byte.
bool NameOrderLess(std::string_view a, std::string_view b);

class TArrivals {
 public:
  using TClock = std::chrono::steady_clock;

  struct TEntry {
    std::string name;                 // as the folder names it
    TClock::time_point notBefore{};   // not tried again before then (another program still had it open)
    int busyTries = 0;                // the tries in a row that found it open
    TClock::time_point busySince{};   // when the first of them did
    bool toldBusy = false;            // the watcher has said that it waits for it
    int refusedTries = 0;             // the tries in a row that could not take it (Windows refused it)
    bool toldRefused = false;         // the watcher has said why it could not take it
    std::string printerKey;           // the printer it was for when last looked at; empty: not known
  };
  // In the order of arrival; the key is the place in line.
  using TQueue = std::map<std::uint64_t, TEntry>;

  // `key` gives the one form under which the file system takes a name (Windows ignores letter
  // case): two names with one key are one file.
  explicit TArrivals(std::function<std::string(std::string_view)> key);

  // A file seen arriving: joins the end of the line, unless it is in line already. True when it joined.
  bool Arrived(const std::string& name);
  // Every file a look at the whole folder found: those not in line yet join it together, in name
  // order; those in line but no longer found have left and are forgotten.
  void Found(std::vector<std::string> names);
  // Takes a file out of the line (it was taken, or it is gone).
  void Forget(std::uint64_t place);
  // The file now has another name (it was put back under a free one); it keeps its place.
  void Rename(std::uint64_t place, const std::string& name);

  TEntry* Find(std::string_view name);
  TQueue& Queue() { return queue_; }
  const TQueue& Queue() const { return queue_; }

 private:
  void Join(const std::string& name);

  std::function<std::string(std::string_view)> key_;
  TQueue queue_;
  std::unordered_map<std::string, std::uint64_t> places_;  // key of a name -> its place
  std::uint64_t next_ = 1;
};

}  // namespace vantrelo
