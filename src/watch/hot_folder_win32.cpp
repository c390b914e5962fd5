#include "watch/hot_folder.h"

#include <windows.h>

#include <chrono>
#include <mutex>
#include <vector>

#include "base/exception_message.h"
#include "base/handles_win32.h"
#include "base/stop_watch_win32.h"
#include "base/system_error.h"
#include "base/text.h"
#include "printing/raw_print.h"
#include "watch/arrivals.h"
#include "watch/claim_win32.h"
#include "watch/folder_files_win32.h"
#include "watch/folder_notifications_win32.h"
#include "watch/printer_choice_win32.h"
#include "watch/retry_schedule.h"
#include "watch/watcher_slot_win32.h"

namespace vantrelo {
namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A look at the whole folder now and then: notifications on network shares are not reliable.
constexpr auto kLookEvery = 10s;
constexpr auto kLookWithoutNotifications = 2s;
// How often a folder that went away (a share that dropped) is looked for.
constexpr auto kMissingFolderLook = 5s;
// After a stop, the file being printed gets the bounded waits of a print (a network printer's
// connect, stall and close times) to finish; beyond that the print is stuck in the spooler.
constexpr auto kStopGrace = 60s;
// How long a file stays open in another program before the watcher says that it waits for it.
constexpr auto kBusyBeforeTelling = 20s;

const char kInterrupted[] =
    "Vantrelo stopped while this file was being printed; it may have printed in part. Put it back into the "
    "folder to print it again.";

class THotFolder {
 public:
  THotFolder(TPrinter& printer, const THotFolderOptions& options)
      : printer_(printer),
        options_(options),
        folders_(FullFolderPath(options.folder)),
        arrivals_([](std::string_view name) { return NameKey(name); }),
        stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  int Run();

 private:
  void Say(const std::string& line) {
    std::lock_guard<std::mutex> lock(sayMutex_);
    options_.say(line);
  }
  bool StopAsked(HANDLE unwatch) const {
    return WaitForSingleObject(stop_.Get(), 0) == WAIT_OBJECT_0 ||
           (unwatch && WaitForSingleObject(unwatch, 0) == WAIT_OBJECT_0);
  }
  void Look();
  void TakeNotifications();
  void ProcessQueue(HANDLE unwatch);
  void HandleFile(std::uint64_t place, const THotFolderPrinter& choice);
  void Printed(TClaimedFile& file, const TPrintTarget& target, std::uint64_t bytes);
  void Failed(TClaimedFile& file, const std::string& message);
  DWORD WaitTime() const;
  void ForcedStop();

  TPrinter& printer_;
  const THotFolderOptions& options_;
  TWatchFolders folders_;
  TArrivals arrivals_;
  TWaitingPrinters waiting_;
  TFolderNotifications notes_;
  TObjectHandle stop_;  // set by the stop watch: the twin's stop, the end of the session
  TClock::time_point nextLook_{};
  bool folderMissing_ = false;
  std::mutex sayMutex_;

  // The print under way, as the stop watch's thread sees it.
  std::mutex currentMutex_;
  TClaimedFile* current_ = nullptr;
  std::string currentReason_;
  bool forced_ = false;
};

int THotFolder::Run() {
  TWatcherSlot slot(WatchedFolderKey(folders_.folder));
  const HANDLE unwatch = slot.StopEvent();

  TStopWatchOptions watchOptions;
  watchOptions.onStop = [this](TStopCause) { SetEvent(stop_.Get()); };
  watchOptions.reason = "Watching " + options_.folder;
  watchOptions.currentReason = [this] {
    std::lock_guard<std::mutex> lock(currentMutex_);
    return currentReason_;
  };
  watchOptions.grace = kStopGrace;
  watchOptions.onForcedStop = [this](TStopCause) { ForcedStop(); };
  watchOptions.forcedExitCode = options_.stoppedInPrintExitCode;
  TStopWatch watch(std::move(watchOptions));

  Say("Watching " + options_.folder + " (stop with Ctrl+C, or: vantrelo \"--unwatch=" + options_.folder + "\").");
  if (!slot.Taken()) Say("Too many watchers of this folder run already: --unwatch cannot reach this one.");
  RecoverInterrupted(folders_, kInterrupted,
                     [this](const std::string& name, const TResult<std::string>& given) {
                       if (given)
                         Say(name + " was being printed when Vantrelo stopped; it may have printed in part. It is "
                                    "in Failed\\ now" +
                             (given.Value() == name ? std::string() : " as " + given.Value()) + ".");
                       else
                         Say(name + " was being printed when Vantrelo stopped, and could not be moved to Failed\\: " +
                             given.Error().text);
                     });
  Look();
  for (;;) {
    ProcessQueue(unwatch);
    if (StopAsked(unwatch)) break;
    HANDLE waits[3];
    DWORD count = 0;
    waits[count++] = stop_.Get();
    if (unwatch) waits[count++] = unwatch;
    if (notes_.Active()) waits[count++] = notes_.Event();
    WaitForMultipleObjects(count, waits, FALSE, WaitTime());
  }
  notes_.Stop();
  if (!watch.ClaimOutcome()) AwaitForcedEnd();  // a print that did not end in time
  Say("Stopped watching " + options_.folder + ".");  // before the watch ends: a session's end waits for it
  return 0;
}

void THotFolder::Look() {
  const auto now = TClock::now();
  // Notifications first, then the look: a file that lands in between is seen by both.
  if (!notes_.Active()) notes_.Start(folders_.folder);
  const TResult<std::vector<TFolderEntry>> entries = ListFolder(folders_.folder);
  if (!entries) {
    notes_.Stop();
    if (!folderMissing_)
      Say("The folder " + options_.folder + " cannot be reached: " + entries.Error().text +
          " Waiting for it to come back.");
    folderMissing_ = true;
    nextLook_ = now + kMissingFolderLook;
    return;
  }
  if (folderMissing_) Say("The folder " + options_.folder + " is back.");
  folderMissing_ = false;
  std::vector<std::string> names;
  for (const TFolderEntry& entry : entries.Value())
    if (IsTakenEntry(entry)) names.push_back(entry.name);
  arrivals_.Found(std::move(names));
  nextLook_ = now + (notes_.Active() ? kLookEvery : kLookWithoutNotifications);
}

void THotFolder::TakeNotifications() {
  if (!notes_.Active()) return;
  const TFolderNotifications::TChanges changes = notes_.Take();
  for (const std::string& name : changes.names) {
    if (TArrivals::TEntry* entry = arrivals_.Find(name)) {
      // A file still open that changes (its writer at work, or done): looked at again now.
      if (entry->busyTries > 0) entry->notBefore = {};
      continue;
    }
    const std::optional<TFolderEntry> entry = ReadEntry(folders_.folder, name);
    if (entry && IsTakenEntry(*entry)) arrivals_.Arrived(name);
  }
  if (changes.lookAgain) nextLook_ = TClock::now();
}

void THotFolder::ProcessQueue(HANDLE unwatch) {
  for (;;) {
    if (StopAsked(unwatch)) return;
    TakeNotifications();
    if (TClock::now() >= nextLook_) Look();
    if (folderMissing_) return;
    const auto now = TClock::now();
    bool handled = false;
    for (auto& [place, entry] : arrivals_.Queue()) {
      if (entry.notBefore > now) continue;
      if (!entry.printerKey.empty() && waiting_.Waiting(entry.printerKey, now)) continue;
      TSettingsSnapshot settings(options_.settingsFile);  // read afresh for each file
      const THotFolderPrinter choice =
          PrinterForFile(printer_, settings, options_.explicitPrinter, JoinPath(folders_.folder, entry.name));
      entry.printerKey = choice.key;
      if (waiting_.Waiting(choice.key, now)) continue;  // the files before it for this printer wait
      if (!choice.target) {
        const std::chrono::seconds pause = waiting_.Failed(choice.key, now);
        Say("Waiting for " + choice.subject + ": " + choice.why + " Trying again in " + Seconds(pause) + ".");
        continue;
      }
      HandleFile(place, choice);  // may take the entry out of the line
      handled = true;
      break;
    }
    if (!handled) return;
  }
}

void THotFolder::HandleFile(std::uint64_t place, const THotFolderPrinter& choice) {
  TArrivals::TEntry& entry = arrivals_.Queue().at(place);
  const auto now = TClock::now();
  TClaimedFile file;
  const TResult<TClaim> claim = ClaimFile(folders_, entry.name, file);
  if (!claim) {
    if (entry.busyTries++ == 0) entry.busySince = now;
    const std::chrono::seconds pause = PrinterRetryDelay(entry.busyTries);
    entry.notBefore = now + pause;
    Say("Could not take " + entry.name + ": " + claim.Error().text + " Trying again in " + Seconds(pause) + ".");
    return;
  }
  switch (claim.Value()) {
    case TClaim::Busy:
      if (entry.busyTries++ == 0) entry.busySince = now;
      entry.notBefore = now + BusyFileDelay(entry.busyTries);
      if (!entry.toldBusy && now - entry.busySince >= kBusyBeforeTelling) {
        entry.toldBusy = true;
        Say(entry.name + " is still open in another program; it is printed once that program has closed it.");
      }
      return;
    case TClaim::Gone:
      arrivals_.Forget(place);
      return;
    case TClaim::Taken:
      break;
  }
  const TPrintTarget& target = *choice.target;
  {
    std::lock_guard<std::mutex> lock(currentMutex_);
    current_ = &file;
    currentReason_ = "Printing " + file.name + " to " + target.name;
  }
  TPrintProgress progress;
  std::string error;
  bool printed = true;
  try {
    const std::string path = file.path;  // the stop watch's thread may move the file meanwhile
    PrintRawFile(printer_, path, target, {nullptr, &progress});
  } catch (...) {
    printed = false;
    error = CurrentExceptionMessage();
  }
  std::lock_guard<std::mutex> lock(currentMutex_);
  current_ = nullptr;
  currentReason_.clear();
  // The stop did not wait for this print: the stop watch has put the file aside.
  if (forced_) AwaitForcedEnd();
  if (printed) {
    waiting_.Succeeded(choice.key);
    arrivals_.Forget(place);
    Printed(file, target, progress.sent.load());
    return;
  }
  // The printer was not reached or refused the job before any byte (no connection, no
  // document): nothing of it went anywhere, so the file goes back and it and the files behind it
  // for this printer wait. A failure after that is never tried again: part of it may have printed.
  if (progress.failure.load() == TPrintFailure::Unreached) {
    // Counted from now: finding the printer away may have taken the whole connect time.
    const std::chrono::seconds pause = waiting_.Failed(choice.key, TClock::now());
    const TResult<std::string> given = PutBack(folders_, file);
    if (given) {
      if (given.Value() != entry.name) {
        const std::string name = entry.name;
        arrivals_.Rename(place, given.Value());  // it keeps its place; a new file took its name
        const std::optional<TFolderEntry> newcomer = ReadEntry(folders_.folder, name);
        if (newcomer && IsTakenEntry(*newcomer)) arrivals_.Arrived(name);
      }
      Say("Waiting for " + target.name + ": " + error + " Trying again in " + Seconds(pause) + ".");
      return;
    }
    error += " It could not be put back into the folder: " + given.Error().text;
  } else if (progress.sent.load() > 0) {
    waiting_.Succeeded(choice.key);
  }
  arrivals_.Forget(place);
  Failed(file, "Could not print " + file.name + " to " + target.name + ". Error: " + error);
}

void THotFolder::Printed(TClaimedFile& file, const TPrintTarget& target, std::uint64_t bytes) {
  const std::string line = "Printed " + file.name + " to " + target.name + " (" + std::to_string(bytes) + " bytes).";
  if (const TResult<std::string> given = PutAside(folders_, file, false, {}); given)
    Say(line);
  else
    Say(line + " It could not be moved to Printed\\: " + given.Error().text);
}

void THotFolder::Failed(TClaimedFile& file, const std::string& message) {
  if (const TResult<std::string> given = PutAside(folders_, file, true, message); given)
    Say(message);
  else
    Say(message + " It could not be moved to Failed\\: " + given.Error().text);
}

DWORD THotFolder::WaitTime() const {
  const auto now = TClock::now();
  TClock::time_point next = nextLook_;
  for (const auto& [place, entry] : arrivals_.Queue())
    if (entry.notBefore > now && entry.notBefore < next) next = entry.notBefore;
  if (const auto retry = waiting_.NextTry(now); retry && *retry < next) next = *retry;
  if (next <= now) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
  return static_cast<DWORD>(std::min<long long>(ms, std::chrono::milliseconds(kLookEvery).count()));
}

void THotFolder::ForcedStop() {
  // On the stop watch's thread, while the print is stuck in a call that cannot be interrupted.
  std::lock_guard<std::mutex> lock(currentMutex_);
  forced_ = true;
  if (!current_) return;
  const std::string message = "Vantrelo was stopped while printing " + current_->name +
                              " and could not wait for the print to end; it may have printed in part. Put it back "
                              "into the folder to print it again.";
  Failed(*current_, message);
}

}  // namespace

bool FolderExists(const std::string& folder) { return IsFolder(folder); }

int WatchFolder(TPrinter& printer, const THotFolderOptions& options) {
  THotFolder hotFolder(printer, options);
  return hotFolder.Run();
}

std::string UnwatchFolder(const std::string& folder) {
  // Longer than a watcher waits for a print to end after a stop (then it ends all the same).
  const TUnwatchResult result = StopWatchers(WatchedFolderKey(folder), 90000);
  if (result.asked == 0) return "No watcher of " + folder + " runs in this Windows session.";
  const std::string watchers = std::to_string(result.asked) + (result.asked == 1 ? " watcher" : " watchers");
  if (result.stopped == result.asked) return "Stopped " + watchers + " of " + folder + ".";
  return "Asked " + watchers + " of " + folder + " to stop; " + std::to_string(result.asked - result.stopped) +
         " still finishing a print.";
}

}  // namespace vantrelo
