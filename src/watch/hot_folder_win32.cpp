#include "watch/hot_folder_win32.h"

#include <windows.h>

#include <thread>

#include "base/exception_message.h"
#include "base/text.h"
#include "printing/confirmed_print.h"
#include "printing/print_pump.h"
#include "watch/claimed_print_win32.h"
#include "watch/folder_files_win32.h"
#include "watch/put_aside_win32.h"
#include "watch/watcher_slot_win32.h"

namespace vantrelo {
namespace {

using namespace std::chrono_literals;

// A look at the whole folder now and then: notifications on network shares are not reliable.
constexpr auto kLookEvery = 10s;
constexpr auto kLookWithoutNotifications = 2s;
// How often a folder that went away (a share that dropped), or a file in the way of one of the
// hot folder's own folders, is looked at.
constexpr auto kMissingFolderLook = 5s;
// After a stop, the file being printed gets the bounded waits of a print (a network printer's
// connect, stall and close times) to finish; beyond that the print is stuck in the spooler.
constexpr auto kStopGrace = 60s;
// How long a file stays open in another program before the watcher says that it waits for it.
constexpr auto kBusyBeforeTelling = 20s;

const char kInterrupted[] =
    "Vantrelo stopped while this file was being printed; it may have printed in part. Put it back into the "
    "folder to print it again.";

// An error's text as a sentence of a line, with its full stop (a system text may lack one).
std::string Sentence(std::string text) {
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

// " It is in Printed\ as label (2).zpl." when the file could not keep its name there.
std::string StoredAs(std::string_view folder, const std::string& name, const std::string& given) {
  return given == name ? std::string() : " It is in " + std::string(folder) + "\\ as " + given + ".";
}

}  // namespace

THotFolder::THotFolder(TPrinter& printer, const THotFolderOptions& options)
    : printer_(printer),
      options_(options),
      system_(options.system ? *options.system : WindowsFolderSystem()),
      folders_(FullFolderPath(options.folder)),
      arrivals_([](std::string_view name) { return NameKey(name); }),
      stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (!options.confirm) return;
  confirm_.emplace(*options.confirm);
  // A file that cannot be asked about prints as without --confirm: holding it would wait for ever.
  confirm_->unaskableAsPlain = true;
  confirm_->stopWaiting = &stopWaiting_;
  confirm_->trace = &trace_;
}

void THotFolder::Say(const std::string& line) {
  std::lock_guard<std::mutex> lock(sayMutex_);
  options_.say(line);
}

void THotFolder::Stop(TStopCause cause) {
  if (cause == TStopCause::SessionEnd) {
    // Windows ends the session within seconds: the file being printed does not get to finish.
    sessionEnd_ = true;
    cancel_.Request();
  }
  stopWaiting_.Request();  // every stop ends a wait for the printer's confirmation
  SetEvent(stop_.Get());
}

bool THotFolder::StopAsked(HANDLE unwatch) const {
  return WaitForSingleObject(stop_.Get(), 0) == WAIT_OBJECT_0 ||
         (unwatch && WaitForSingleObject(unwatch, 0) == WAIT_OBJECT_0);
}

int THotFolder::Run() {
  TWatcherSlot slot(WatchedFolderKey(folders_.folder));
  const HANDLE unwatch = slot.StopEvent();

  TStopWatchOptions watchOptions;
  watchOptions.onStop = [this](TStopCause cause) { Stop(cause); };
  watchOptions.reason = "Watching " + options_.folder;
  watchOptions.currentReason = [this] {
    std::lock_guard<std::mutex> lock(currentMutex_);
    return currentReason_;
  };
  watchOptions.grace = kStopGrace;
  watchOptions.onForcedStop = [this](TStopCause) { ForcedStop(); };
  watchOptions.forcedExitCode = options_.stoppedInPrintExitCode;
  TStopWatch watch(std::move(watchOptions));

  // --unwatch is seen between two files; a wait for a confirmation is ended from a thread of its own.
  TObjectHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::thread relay;
  if (confirm_ && unwatch && ended)
    relay = std::thread([this, unwatch, end = ended.Get()] {
      const HANDLE waits[2] = {unwatch, end};
      if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0) stopWaiting_.Request();
    });
  struct TJoin {
    HANDLE end;
    std::thread& thread;
    ~TJoin() {
      SetEvent(end);
      if (thread.joinable()) thread.join();
    }
  } join{ended.Get(), relay};

  Say("Watching " + options_.folder + " (stop with Ctrl+C, or: vantrelo \"--unwatch=" + options_.folder + "\").");
  if (!slot.Taken()) Say("Too many watchers of this folder run already: --unwatch cannot reach this one.");
  Recover();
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
  if (unconfirmed_) {
    TUnconfirmed held = std::move(*unconfirmed_);
    unconfirmed_.reset();
    LeaveUnconfirmed(held.file, "stopped waiting; the printer has the job and prints it on its own. Do not send it "
                                "again.");
  }
  SayLeft();
  Say("Stopped watching " + options_.folder + ".");  // before the watch ends: a session's end waits for it
  if (!left_.empty()) return options_.leftInPrintingExitCode;
  return leftUnconfirmed_ ? options_.unconfirmedExitCode : 0;
}

void THotFolder::Recover() {
  RecoverPrinting(
      folders_, kInterrupted,
      [this](TRecovered& r) {
        using TWas = TRecovered::TWas;
        const std::string_view folder = r.was == TWas::Printed ? kPrintedFolder : kFailedFolder;
        if (!r.given) {
          const std::string why = Sentence(r.given.Error().text);
          Say(r.name + " was left in Printing\\ when Vantrelo stopped, and could not be moved to " +
              std::string(folder) + "\\: " + why + " No file is taken until it is moved; trying again in " +
              Seconds(PrinterRetryDelay(1)) + ".");
          KeepLeft(r.file, r.was == TWas::Printed, r.note, why);
          return;
        }
        const std::string as = r.given.Value() == r.name ? std::string() : " as " + r.given.Value();
        switch (r.was) {
          case TWas::Printed:
            Say(r.name + " had been printed when Vantrelo stopped; it is in Printed\\ now" + as + ".");
            break;
          case TWas::Failed:
            Say(r.name + " could not be printed, and Vantrelo stopped before it was put aside; it is in Failed\\ "
                         "now" + as + ", with its reason.");
            break;
          case TWas::Interrupted:
            Say(r.name + " was being printed when Vantrelo stopped; it may have printed in part. It is in "
                         "Failed\\ now" + as + ".");
            break;
        }
      },
      system_);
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
  nextLook_ = now + (FolderBlocked() ? kMissingFolderLook : notes_.Active() ? kLookEvery : kLookWithoutNotifications);
}

void THotFolder::TakeNotifications() {
  if (!notes_.Active()) return;
  const TFolderNotifications::TChanges changes = notes_.Take();
  for (const std::string& name : changes.names) {
    if (IsOwnFolderName(name)) continue;  // they change with every file taken or put aside
    TArrivals::TEntry* entry = arrivals_.Find(name);
    if (!entry) {
      // The name may be the short one: the rules and the line go by the long one.
      const std::optional<TFolderEntry> found = ReadEntry(folders_.folder, name);
      if (!found) continue;
      entry = arrivals_.Find(found->name);
      if (!entry) {
        if (IsTakenEntry(*found)) arrivals_.Arrived(found->name);
        continue;
      }
    }
    // A file still open that changes (its writer at work, or done): looked at again now.
    if (entry->busyTries > 0) entry->notBefore = {};
  }
  if (changes.lookAgain) nextLook_ = TClock::now();
}

bool THotFolder::FolderBlocked() {
  const std::string inTheWay = FolderInTheWay(folders_);
  if (inTheWay != inTheWay_) {
    if (!inTheWay.empty())
      Say(inTheWay + " is a file, not a folder: no file is taken until it is moved away or renamed.");
    else
      Say(inTheWay_ + " is out of the way: files are taken again.");
    inTheWay_ = inTheWay;
  }
  return !inTheWay_.empty();
}

void THotFolder::ProcessQueue(HANDLE unwatch) {
  for (;;) {
    if (StopAsked(unwatch)) return;
    TakeNotifications();
    if (TClock::now() >= nextLook_) Look();
    if (folderMissing_ || !inTheWay_.empty()) return;
    if (!left_.empty()) {
      TryLeftAgain();
      if (!left_.empty()) return;
    }
    if (unconfirmed_) {
      AskAgain();
      if (unconfirmed_) return;
      continue;  // its put-aside may have stopped the line
    }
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

void THotFolder::Refused(TArrivals::TEntry& entry, const std::string& why) {
  if (FolderBlocked()) return;  // not the file's doing: it waits with every other one
  const std::chrono::seconds pause = PrinterRetryDelay(++entry.refusedTries);
  entry.notBefore = TClock::now() + pause;
  if (entry.toldRefused) return;
  entry.toldRefused = true;
  Say("Could not take " + entry.name + ": " + Sentence(why) + " Trying again in " + Seconds(pause) +
      ", then less often, without saying so again.");
}

void THotFolder::HandleFile(std::uint64_t place, const THotFolderPrinter& choice) {
  TArrivals::TEntry& entry = arrivals_.Queue().at(place);
  const auto now = TClock::now();
  TClaimedFile file;
  const TResult<TClaim> claim = ClaimFile(folders_, entry.name, file, system_);
  if (!claim) {
    Refused(entry, claim.Error().text);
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
  std::uint64_t read = 0;
  std::string error;
  bool printed = true;
  trace_ = {};
  try {
    PrintClaimedFile(printer_, file, target, {&cancel_, &progress, confirm_ ? &*confirm_ : nullptr}, read, system_);
  } catch (...) {
    printed = false;
    error = CurrentExceptionMessage();
  }
  std::lock_guard<std::mutex> lock(currentMutex_);
  current_ = nullptr;
  currentReason_.clear();
  // The stop did not wait for this print: the stop watch has put the file aside.
  if (forced_) AwaitForcedEnd();
  const TPrintFailure failure = progress.failure.load();
  // A printer that confirmed the job, or has it whole without confirming it, has every byte (its
  // connection's count is not read while it is asked).
  const std::uint64_t sent =
      trace_.confirmed || failure == TPrintFailure::Unconfirmed ? progress.total.load() : progress.sent.load();
  if (printed) {
    waiting_.Succeeded(choice.key);
    arrivals_.Forget(place);
    Printed(file, "Printed " + file.name + " to " + target.name + " (" + std::to_string(sent) + " bytes" +
                      (trace_.confirmed ? "); the printer confirmed it." : ")."));
    return;
  }
  if (failure == TPrintFailure::Unconfirmed) {
    waiting_.Succeeded(choice.key);
    arrivals_.Forget(place);
    Hold(file, target, sent, error);
    return;
  }
  const std::string couldNot = "Could not print " + file.name + " to " + target.name;
  // Nothing of it went anywhere when the printer was not reached or refused the job before any
  // byte (no connection, no document), or the end of the session stopped it before its first byte
  // was handed on: the file goes back. A failure after that is never tried again: part of it may
  // have printed (a printer's count of what it took can come late, or never). A file read only
  // to tell its language (--confirm) before the job was begun went nowhere either.
  const bool nothingSent = read == 0 || !progress.begun.load();
  if (failure == TPrintFailure::Unreached || (failure == TPrintFailure::Cancelled && nothingSent)) {
    // Counted from now: finding the printer away may have taken the whole connect time.
    const std::chrono::seconds pause = waiting_.Failed(choice.key, TClock::now());
    const TResult<std::string> given = PutBack(folders_, file);
    if (given) {
      const std::string name = file.name;
      if (given.Value() != name) {
        arrivals_.Rename(place, given.Value());  // it keeps its place; a new file took its name
        const std::optional<TFolderEntry> newcomer = ReadEntry(folders_.folder, name);
        if (newcomer && IsTakenEntry(*newcomer)) arrivals_.Arrived(newcomer->name);
      }
      const std::string back = " was not printed; it is back in the folder" +
                               (given.Value() == name ? std::string() : " as " + given.Value()) + ".";
      if (sessionEnd_)
        Say("The Windows session is ending: " + name + back);
      else if (failure == TPrintFailure::Cancelled)
        Say("Stopped while waiting for " + target.name + " to be ready: " + name + back);
      else
        Say("Waiting for " + target.name + ": " + error + " Trying again in " + Seconds(pause) + ".");
      return;
    }
    error += " It could not be put back into the folder: " + given.Error().text;
  } else if (sent > 0) {
    waiting_.Succeeded(choice.key);
  }
  arrivals_.Forget(place);
  if (sessionEnd_ && failure == TPrintFailure::Cancelled) {
    Failed(file, couldNot + ": the print was stopped at the end of the Windows session; it may have printed in part. "
                            "Put it back into the folder to print it again.");
    return;
  }
  Failed(file, couldNot + ". Error: " + error);
}

void THotFolder::Printed(TClaimedFile& file, const std::string& line) { SetAside(file, true, line); }

void THotFolder::Failed(TClaimedFile& file, const std::string& note) { SetAside(file, false, note); }

TResult<std::string> THotFolder::PutAside(TClaimedFile& file, bool printed, const std::string& note) {
  return printed ? PutAsidePrinted(folders_, file, system_) : PutAsideFailed(folders_, file, note, system_);
}

void THotFolder::SetAside(TClaimedFile& file, bool printed, const std::string& line) {
  const std::string_view folder = printed ? kPrintedFolder : kFailedFolder;
  const TResult<std::string> given = PutAside(file, printed, line);
  if (given) {
    Say(line + StoredAs(folder, file.name, given.Value()));
    return;
  }
  const std::string why = Sentence(given.Error().text);
  Say(line + " It could not be moved to " + std::string(folder) + "\\: " + why +
      (printed ? " It stays in Printing\\, recorded as printed;" : " It stays in Printing\\ with its reason;") +
      " no file is taken until it is moved (trying again in " + Seconds(PrinterRetryDelay(1)) + ").");
  KeepLeft(file, printed, printed ? std::string() : line, why);
  FolderBlocked();
}

void THotFolder::KeepLeft(TClaimedFile& file, bool printed, const std::string& note, const std::string& why) {
  TLeft left;
  left.file = std::move(file);
  left.printed = printed;
  left.note = note;
  left.why = why;
  left.nextTry = TClock::now() + PrinterRetryDelay(left.tries);
  left_.push_back(std::move(left));
}

void THotFolder::TryLeftAgain() {
  const auto now = TClock::now();
  for (auto it = left_.begin(); it != left_.end();) {
    if (it->nextTry > now) {
      ++it;
      continue;
    }
    const TResult<std::string> given = PutAside(it->file, it->printed, it->note);
    if (given) {
      const std::string_view folder = it->printed ? kPrintedFolder : kFailedFolder;
      Say(it->file.name + " is in " + std::string(folder) + "\\ now" +
          (given.Value() == it->file.name ? std::string() : " as " + given.Value()) + ".");
      it = left_.erase(it);
      continue;
    }
    it->why = Sentence(given.Error().text);
    it->nextTry = now + PrinterRetryDelay(++it->tries);
    ++it;
  }
}

void THotFolder::Hold(TClaimedFile& file, const TPrintTarget& target, std::uint64_t sent, const std::string& why) {
  if (stopWaiting_.Requested()) {
    LeaveUnconfirmed(file, why);
    return;
  }
  TUnconfirmed held;
  held.file = std::move(file);
  held.target = target;
  held.sent = sent;
  held.nextTry = TClock::now() + PrinterRetryDelay(held.tries);
  Say("Sent " + held.file.name + " to " + target.name + " (" + std::to_string(sent) + " bytes), not confirmed: " +
      why + " It stays in Printing\\ and no other file is taken until the printer confirms it; asking again in " +
      Seconds(PrinterRetryDelay(held.tries)) + ".");
  unconfirmed_ = std::move(held);
}

void THotFolder::AskAgain() {
  TUnconfirmed& held = *unconfirmed_;
  const TPrintControl control{&cancel_, nullptr, &*confirm_};
  try {
    if (TClock::now() < held.nextTry) return;
    ConfirmAgain(printer_, held.target, control);
  } catch (const ENotConfirmed& e) {
    if (stopWaiting_.Requested()) return;  // the stop leaves it as it is
    const std::chrono::seconds pause = PrinterRetryDelay(++held.tries);
    held.nextTry = TClock::now() + pause;
    Say("Still not confirmed: " + held.file.name + ": " + e.what() + " Asking again in " + Seconds(pause) + ".");
    return;
  } catch (const EPrintCancelled&) {
    return;
  } catch (...) {
    // The job is no longer there to be confirmed (the spooler deleted it before sending it).
    TUnconfirmed gone = std::move(held);
    unconfirmed_.reset();
    Failed(gone.file, "Could not print " + gone.file.name + " to " + gone.target.name +
                          ". Error: " + CurrentExceptionMessage());
    return;
  }
  TUnconfirmed done = std::move(held);
  unconfirmed_.reset();
  Printed(done.file, "Printed " + done.file.name + " to " + done.target.name + " (" + std::to_string(done.sent) +
                         " bytes); the printer confirmed it.");
}

void THotFolder::LeaveUnconfirmed(TClaimedFile& file, const std::string& why) {
  // As a crash leaves it: no record, so the next start moves it to Failed\ (it may have printed).
  const std::string name = file.name;
  file = {};
  leftUnconfirmed_ = true;
  Say("Not confirmed: " + name + ": " + why + " It is left in Printing\\; the next start moves it to Failed\\ as a "
      "file that may have printed.");
}

void THotFolder::SayLeft() {
  for (const TLeft& left : left_)
    Say(left.file.name + " is still in Printing\\: it could not be moved to " +
        std::string(left.printed ? kPrintedFolder : kFailedFolder) + "\\: " + left.why +
        " The next start moves it there" + (left.printed ? " (it was printed)." : ", with its reason."));
}

DWORD THotFolder::WaitTime() const {
  const auto now = TClock::now();
  TClock::time_point next = nextLook_;
  for (const auto& [place, entry] : arrivals_.Queue())
    if (entry.notBefore > now && entry.notBefore < next) next = entry.notBefore;
  for (const TLeft& left : left_)
    if (left.nextTry < next) next = left.nextTry;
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
  const std::string note = "Vantrelo was stopped while printing " + current_->name +
                           " and could not wait for the print to end; it may have printed in part. Put it back "
                           "into the folder to print it again.";
  const TResult<std::string> given = PutAsideFailed(folders_, *current_, note, system_);
  if (given)
    Say(note + StoredAs(kFailedFolder, current_->name, given.Value()));
  else
    Say(note + " It could not be moved to Failed\\: " + Sentence(given.Error().text) +
        " The next start moves it there, with its reason.");
}

TStatus CheckWatchedFolder(const std::string& folder) {
  if (!IsFolder(folder)) {
    if (FileExists(folder)) return TError{"\"" + folder + "\" is a file, not a folder."};
    return TError{"The folder \"" + folder + "\" does not exist."};
  }
  const std::string inTheWay = FolderInTheWay(TWatchFolders(FullFolderPath(folder)));
  if (!inTheWay.empty())
    return TError{"The folder \"" + folder + "\" cannot be watched: " + inTheWay +
                  " is a file, not a folder. Move it away or rename it."};
  return {};
}

int WatchFolder(TPrinter& printer, const THotFolderOptions& options) {
  THotFolder hotFolder(printer, options);
  return hotFolder.Run();
}

TResult<std::string> UnwatchFolder(const std::string& folder) {
  // Longer than a watcher waits for a print to end after a stop (then it ends all the same).
  return UnwatchLine(folder, StopWatchers(WatchedFolderKey(folder), 90000));
}

}  // namespace vantrelo
