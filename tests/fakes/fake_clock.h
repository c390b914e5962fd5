// A clock for the waits of a confirmation that moves only when the work sleeps: a wait of a minute
// takes no time in a test, and every deadline falls where the test says.
#pragma once

#include <chrono>

#include "printing/confirm.h"

namespace vantrelo {

struct TFakeClock {
  std::chrono::steady_clock::time_point now{std::chrono::hours(1)};

  TConfirmWait::TClock Clock() {
    return [this] { return now; };
  }
  TConfirmWait::TSleep Sleep() {
    return [this](std::chrono::milliseconds time) { now += time; };
  }
  // Seconds since `start`, for a test's record of when something happened.
  double Since(std::chrono::steady_clock::time_point start) const {
    return std::chrono::duration<double>(now - start).count();
  }
};

}  // namespace vantrelo
