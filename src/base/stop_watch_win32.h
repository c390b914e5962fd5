// While work runs that must not be cut off half-way (a print from the command line, a hot
// folder), listens for every request from outside the process to stop it:
//  - the console twin's stop event (Ctrl+C, Ctrl+Break or the closing of its console), at once,
//    and the same from a console this process attached itself to (OnConsoleStop);
//  - the end of the Windows session. A program is told of it only through a top-level window, so
//    once the work has run for a moment (a label is done before that, and costs nothing more) a
//    hidden one is made whose caption is the reason: Windows is asked to wait
//    (ShutdownBlockReasonCreate, WM_QUERYENDSESSION answered FALSE), and when the session ends
//    all the same (WM_ENDSESSION) the stop is asked for and the work given a bounded time to end
//    before Windows is let go on.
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
  // What Windows shows while the end of the session waits for the work ("Printing label.zpl").
  // Empty: the session's end is not watched (a window of the program's own watches it). Also the
  // hidden window's caption.
  std::string reason;
  // When set, the end of the session is asked about what the work does at that moment: Windows
  // is asked to wait only while it gives a text (the reason then shown), and let go at once
  // otherwise (a hot folder between two files). Called on the watch's thread.
  std::function<std::string()> currentReason;
  // How long the work runs before the hidden window is made.
  std::chrono::milliseconds windowDelay{500};
  // After a stop was asked for, how long the work has to end before `onForcedStop` runs.
  std::chrono::milliseconds grace{3000};
  // Runs on the watch's thread when the work did not end within `grace` (a call stuck in the
  // spooler): it reports the stop, and the process then ends at once with `forcedExitCode`,
  // without waiting for the work. Empty: the work is waited for as long as it takes.
  std::function<void()> onForcedStop;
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
