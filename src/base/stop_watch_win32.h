// While work runs that must not be cut off half-way (a print from the command line, a hot
// folder), listens for every request from outside the process to stop it:
//  - the console twin's stop event (Ctrl+C, Ctrl+Break or the closing of its console), at once,
//    and the same from a console this process attached itself to (ConsoleStops);
//  - the end of the Windows session. A program is told of it only through a top-level window, so
//    once the work has run for a moment (a label is done before that, and costs nothing more) a
//    hidden one is made, whose caption is the reason. A hidden window may not hold the session's
//    end (TSessionEndGuard): Windows is let go at once, and when the session ends (WM_ENDSESSION)
//    the stop is asked for and the work given a few seconds to end.
// All of it happens on a thread of the watch's own; the work's thread is never interrupted.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace vantrelo {

// The window class of the hidden window, for tools that look for it.
inline constexpr const wchar_t kStopWatchWindowClass[] = L"VantreloStopWatch";

// Why the work is asked to stop.
enum class TStopCause {
  Console,     // the console twin's stop (Ctrl+C, Ctrl+Break, its console closed), or the console this
               // process attached itself to
  SessionEnd,  // Windows ends the session
};

struct TStopWatchOptions {
  // Asks the work to stop, saying why; runs on the watch's (or the console's) thread, at most once.
  std::function<void(TStopCause)> onStop;
  // What the work does ("Printing label.zpl"): the hidden window's caption. Empty: the session's
  // end is not watched (a window of the program's own watches it).
  std::string reason;
  // What the work does at a moment (a hot folder between two files does nothing): no longer asked
  // by the end of the session, which a hidden window may not hold up.
  std::function<std::string()> currentReason;
  // How long the work runs before the hidden window is made.
  std::chrono::milliseconds windowDelay{500};
  // After a stop was asked for, how long the work has to end before `onForcedStop` runs (at the
  // end of the session at most a few seconds).
  std::chrono::milliseconds grace{3000};
  // Runs on the watch's thread when the work did not end within its time (a call stuck in the
  // spooler), with the stop's cause: it reports the stop, and the process then ends at once with
  // `forcedExitCode`, without waiting for the work. Empty: the work is waited for as long as it
  // takes.
  std::function<void(TStopCause)> onForcedStop;
  int forcedExitCode = 0;
};

class TStopWatch {
 public:
  explicit TStopWatch(TStopWatchOptions options);
  // The work has ended and its outcome is reported: ends the watch and its thread (a session's
  // end that waits for the work goes on only now, so the report is out before it).
  ~TStopWatch();
  TStopWatch(const TStopWatch&) = delete;
  TStopWatch& operator=(const TStopWatch&) = delete;

  // The work has ended: claims its outcome, for the caller to report. False when the watch has
  // already given the outcome away (onForcedStop ran, the process is ending): the caller then
  // reports nothing more, and waits with AwaitForcedEnd.
  bool ClaimOutcome();

 private:
  struct TState;
  std::shared_ptr<TState> state_;
};

// The work's thread after its outcome was given away: the watch is ending the process, so nothing
// more may be said or done. Never returns.
[[noreturn]] void AwaitForcedEnd();

}  // namespace vantrelo
