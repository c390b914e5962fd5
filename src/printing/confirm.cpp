/*
 * Keeps the time of one confirmation: pauses are cut to what is left of a single deadline, set at
 * construction. Show and Done bracket a wait, whose stage and line go to the progress at once but
 * to the console only after a moment.
 */
#include "printing/confirm.h"

#include <algorithm>

#include "base/cancel.h"

namespace vantrelo {

std::string SecondsText(std::chrono::milliseconds time) {
  // Fractions are cut off, not rounded: 1999 ms gives "1 second".
  const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
  return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

// `request` is kept by reference and must outlive the wait; `control` is copied.
TConfirmWait::TConfirmWait(const TConfirmRequest& request, const TPrintControl& control, TClock clock, TSleep sleep)
    : request_(request),
      control_(control),
      clock_(clock ? std::move(clock) : TClock([] { return std::chrono::steady_clock::now(); })),
      sleep_(sleep ? std::move(sleep) : TSleep([this](std::chrono::milliseconds t) {
        if (request_.stopWaiting)
          request_.stopWaiting->WaitFor(t);
        else
          control_.Wait(t);
      })) {
  started_ = clock_();
  deadline_ = started_ + request_.time;
}

std::chrono::milliseconds TConfirmWait::Left() const {
  const auto now = clock_();
  if (now >= deadline_) return std::chrono::milliseconds(0);
  // Rounded up: a deadline a fraction of a millisecond away has not passed.
  return std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now);
}

bool TConfirmWait::Cancelled() const {
  return control_.CancelAsked() || (request_.stopWaiting && request_.stopWaiting->Requested());
}

void TConfirmWait::Pause(std::chrono::milliseconds time) {
  // With 300 ms left, a pause of 1000 ms sleeps 300; at the deadline it does not sleep.
  const std::chrono::milliseconds wait = std::min(time, Left());
  if (wait.count() > 0 && !Cancelled()) sleep_(wait);
}

void TConfirmWait::Show(TPrintStage stage, const std::string& line) {
  if (control_.progress) {
    control_.progress->SetWaitText(line);
    control_.progress->stage.store(stage);
  }
  const auto now = clock_();
  if (!waiting_) {
    waiting_ = true;
    waitStarted_ = now;
  }
  // A line held back here is not noted in `shown_`, so a later Show can still give it: with a
  // moment of 1000 ms, calls at 0 and 400 ms print nothing and one at 1000 ms does.
  if (!request_.onWait || line == shown_ || now - waitStarted_ < request_.timings.moment) return;
  shown_ = line;
  request_.onWait(line);
}

void TConfirmWait::Done() {
  waiting_ = false;
  if (!control_.progress) return;
  control_.progress->stage.store(TPrintStage::Sending);
  control_.progress->SetWaitText({});
}

}  // namespace vantrelo
