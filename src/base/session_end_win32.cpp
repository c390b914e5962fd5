/*
 * Answers Windows' two session-end messages through the callbacks in work_, any of which may be
 * unset; other messages are left to the caller.
 */
#include "base/session_end_win32.h"

#include "base/text_win32.h"

namespace vantrelo {

bool TSessionEndGuard::HandleMessage(HWND window, UINT msg, WPARAM wp, LRESULT& result) {
  switch (msg) {
    case WM_QUERYENDSESSION: {
      const std::string reason = work_.visibleWindow && work_.reason ? work_.reason() : std::string();
      if (reason.empty()) {
        ShutdownBlockReasonDestroy(window);
        result = TRUE;
      } else {
        ShutdownBlockReasonCreate(window, Wide(reason).c_str());
        result = FALSE;
      }
      return true;
    }
    case WM_ENDSESSION:
      // wp is zero when the session goes on after all: the work then keeps running.
      if (wp) {
        if (work_.stop) work_.stop();
        if (work_.awaitEnd) work_.awaitEnd();
      }
      result = 0;
      return true;
    default:
      return false;
  }
}

}  // namespace vantrelo
