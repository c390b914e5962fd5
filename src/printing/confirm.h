// A print that waits until the printer confirms that it printed the job: what the caller asks
// for, and the wait itself (its one deadline, the cancel, the line it shows). Portable.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "printing/print_pump.h"

namespace vantrelo {

class TCancelToken;

// The bounds of each step of a confirmation; tests make them short.
struct TConfirmTimings {
  using ms = std::chrono::milliseconds;
  ms answer{3000};      // a status question unanswered this long has no answer
  ms wholeAnswer{10000};  // an answer begun and not whole this long after its question is too slow
  ms extended{1000};   // after the host status, the extended status is waited for this long
  ms faultPoll{1000};  // while the printer reports a fault, it is asked again after this
  ms workPoll{50};     // while it holds the job, it is asked again after this
  ms spoolerPoll{250};  // the spooler's queue is read again after this
  ms moment{1000};     // a wait longer than this shows a line
};

// What the waits for one job have learned, for a later wait that asks about the same job again.
struct TConfirmTrace {
  // A reading showed the job in the printer (an answer after its last byte, or work held): a
  // later answer with nothing held and no fault, on any connection, confirms it.
  bool jobSeen = false;
  // The spooler has handed the job to the printer (an installed printer).
  bool handed = false;
  // The printer confirmed the job (a print that could not ask it ends without this).
  bool confirmed = false;
};

struct TConfirmRequest {
  // The whole wait, from the start of the print: for the printer to be ready, and for the job to
  // be printed.
  std::chrono::milliseconds time{60000};
  // The window's way: a printer that cannot be asked prints as without a confirmation. Off (the
  // command line), such a print ends unconfirmed.
  bool onlyWhenAskable = false;
  // The hot folder's way: a job that cannot be asked about (not ZPL, or an installed printer
  // whose port gives no address) prints as without a confirmation; a ZPL printer that can be
  // asked is asked as on the command line.
  bool unaskableAsPlain = false;
  // Set: ends the waits for the printer, as the print's cancel does, but not the sending. Whoever
  // sets the print's cancel sets this too (the waits' pauses listen to this one alone).
  const TCancelToken* stopWaiting = nullptr;
  // Set: what the waits learn is kept there (a later wait, ConfirmAgain, goes on from it).
  TConfirmTrace* trace = nullptr;
  // A line for the console while a wait runs longer than a moment; empty: none.
  std::function<void(const std::string& line)> onWait;
  TConfirmTimings timings;
};

// The default time of --confirm.
inline constexpr std::chrono::seconds kDefaultConfirmTime{60};

// The text of a whole number of seconds: "1 second", "60 seconds".
std::string SecondsText(std::chrono::milliseconds time);

// One confirmation's wait: its deadline, its cancel and what it shows.
class TConfirmWait {
 public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;
  using TSleep = std::function<void(std::chrono::milliseconds)>;

  // The deadline is `request.time` from now. `clock` and `sleep` are the system's unless given
  // (tests give a clock that a sleep moves on).
  TConfirmWait(const TConfirmRequest& request, const TPrintControl& control, TClock clock = {}, TSleep sleep = {});
  TConfirmWait(const TConfirmWait&) = delete;
  TConfirmWait& operator=(const TConfirmWait&) = delete;

  const TConfirmRequest& Request() const { return request_; }
  const TConfirmTimings& Timings() const { return request_.timings; }
  const TPrintControl& Control() const { return control_; }

  std::chrono::steady_clock::time_point Now() const { return clock_(); }
  std::chrono::steady_clock::time_point Deadline() const { return deadline_; }
  // The time left until the deadline; zero once it has passed.
  std::chrono::milliseconds Left() const;
  bool Expired() const { return Left().count() == 0; }
  bool Cancelled() const;
  // Waits `time`, never past the deadline, and less once the cancel is asked for.
  void Pause(std::chrono::milliseconds time);

  // What the wait shows now: its stage and its line, in the progress (for a window) and, once this
  // wait has run longer than a moment, on the console whenever the line changes.
  void Show(TPrintStage stage, const std::string& line);
  // The wait is over: the progress shows the print again.
  void Done();

 private:
  const TConfirmRequest& request_;
  TPrintControl control_;
  TClock clock_;
  TSleep sleep_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point deadline_;
  bool waiting_ = false;  // a wait is shown
  std::chrono::steady_clock::time_point waitStarted_;
  std::string shown_;  // the last line given to the console
};

}  // namespace vantrelo
