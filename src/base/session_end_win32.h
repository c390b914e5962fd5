// What a program answers when Windows ends the session while work runs that must not be cut off
// half-way (a print, a hot folder's file). Windows tells a program of the session's end only
// through its top-level windows: the main window, or the hidden one of a command-line print or a
// hot folder; each hands these two messages to its guard. Only a visible window may ask Windows
// to wait: "The system does not allow console applications or applications without a visible
// window to cancel shutdown" (Microsoft, "Shutdown Changes for Windows Vista"); such a program is
// ended about 5 s after it was asked, whatever it answers. So a hidden window lets the session end
// at once, and stops the work within that time when it ends.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>

namespace vantrelo {

struct TSessionEndWork {
  // The window is visible and may ask Windows to wait while the work runs.
  bool visibleWindow = false;
  // What runs now, as Windows shows it while it waits ("Printing label.zpl to Zebra"); empty when
  // nothing runs that must be waited for (a hot folder between two files).
  std::function<std::string()> reason;
  // Asks the work to stop at its next step.
  std::function<void()> stop;
  // Waits for the work to end after a stop: within a few seconds for a hidden window.
  std::function<void()> awaitEnd;
};

class TSessionEndGuard {
 public:
  explicit TSessionEndGuard(TSessionEndWork work) : work_(std::move(work)) {}

  // WM_QUERYENDSESSION: a visible window asks Windows to wait (with the reason) while work runs;
  // otherwise the session may end at once. WM_ENDSESSION that ends the session: the work is
  // stopped and awaited, since the process may be ended at any moment once this returns. True
  // when `msg` was one of them; `result` is then the answer.
  bool HandleMessage(HWND window, UINT msg, WPARAM wp, LRESULT& result);

 private:
  TSessionEndWork work_;
};

}  // namespace vantrelo
