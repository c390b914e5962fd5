#include "base/console_stop_win32.h"

#include <utility>

namespace vantrelo {

bool IsConsoleStop(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT;
}

DWORD ConsoleCloseWaitMs() { return 4000; }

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
  if (!ConsoleStops().Handle(event, ConsoleCloseWaitMs(), ended)) return FALSE;
  if (ended) ExitProcess(*ended);
  return TRUE;
}

void CatchConsoleStops() { SetConsoleCtrlHandler(ConsoleStopHandler, TRUE); }

}  // namespace vantrelo
