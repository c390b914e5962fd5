#include "base/console_stop_win32.h"

#include <algorithm>
#include <utility>

#include "base/system_functions_win32.h"

namespace vantrelo {

bool IsConsoleStop(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT;
}

DWORD CloseWaitMs(std::optional<DWORD> hungAppTimeoutMs) {
  constexpr DWORD kMost = 4000;
  if (!hungAppTimeoutMs || *hungAppTimeoutMs == 0) return kMost;
  const DWORD t = *hungAppTimeoutMs;
  return std::min(kMost, t > 2000 ? t - 1000 : t / 2);
}

DWORD ConsoleCloseWaitMs() {
  UINT timeout = 0;
  // Read only when a console closes: user32 is not loaded before.
  const auto get = User32().SystemParametersInfoW;
  if (get && get(SPI_GETHUNGAPPTIMEOUT, 0, &timeout, 0)) return CloseWaitMs(timeout);
  return CloseWaitMs(std::nullopt);
}

void TConsoleStops::OnStop(std::function<void()> stop) {
  std::lock_guard<std::mutex> lock(mutex_);
  stop_ = std::move(stop);
}

void TConsoleStops::WorkEnded(DWORD exitCode) {
  exitCode_ = exitCode;
  if (ended_) SetEvent(ended_.Get());
}

bool TConsoleStops::Handle(DWORD event, DWORD closeWaitMs, std::optional<DWORD>& ended) {
  if (!IsConsoleStop(event)) return false;
  // Typed in a console this process only writes to: the next command's, not a stop of ours.
  if (attached_ && event != CTRL_CLOSE_EVENT) return true;
  std::function<void()> stop;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop = stop_;
  }
  if (stop) stop();
  // Windows ends a closing console's processes when the handler returns: the work's last words
  // are given this long to go out.
  if (event == CTRL_CLOSE_EVENT && ended_ && WaitForSingleObject(ended_.Get(), closeWaitMs) == WAIT_OBJECT_0)
    ended = exitCode_.load();
  return true;
}

TConsoleStops& ConsoleStops() {
  static TConsoleStops* stops = new TConsoleStops;
  return *stops;
}

BOOL WINAPI ConsoleStopHandler(DWORD event) {
  std::optional<DWORD> ended;
  if (!ConsoleStops().Handle(event, event == CTRL_CLOSE_EVENT ? ConsoleCloseWaitMs() : 0, ended)) return FALSE;
  if (ended) ExitProcess(*ended);
  return TRUE;
}

void CatchConsoleStops() { SetConsoleCtrlHandler(ConsoleStopHandler, TRUE); }

}  // namespace vantrelo
