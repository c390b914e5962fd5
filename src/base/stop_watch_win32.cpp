#include "base/stop_watch_win32.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "base/console_stop_win32.h"
#include "base/handles_win32.h"
#include "base/session_end_win32.h"
#include "base/stop_request.h"
#include "base/text_win32.h"

namespace vantrelo {

struct TStopWatch::TState {
  TStopWatchOptions options;
  TObjectHandle stopEvent;  // the twin's, when a twin started this process
  TObjectHandle doneEvent;  // set when the work has ended and its outcome is reported
  std::atomic<bool> claimed{false};  // the outcome is the work's (ClaimOutcome) or the watch's (forced)
  std::thread thread;

  TSessionEndGuard guard{{
      [this] { return options.currentReason ? options.currentReason() : options.reason; },
      [this] { AskStop(TStopCause::SessionEnd); },
      [this] { AwaitWorkOrForce(); },
  }};

  std::mutex stopMutex;  // onStop never runs once the watch has ended (it may use the work's state)
  bool ended = false;
  bool stopAsked = false;

  void AskStop(TStopCause cause) {
    std::lock_guard<std::mutex> lock(stopMutex);
    if (ended || stopAsked) return;
    stopAsked = true;
    if (options.onStop) options.onStop(cause);
  }

  void End() {
    std::lock_guard<std::mutex> lock(stopMutex);
    ended = true;
  }

  bool WorkEnded(DWORD waitMs) const { return WaitForSingleObject(doneEvent.Get(), waitMs) == WAIT_OBJECT_0; }

  // After a stop: the work's bounded time to end, else the stop reported and the process ended.
  void AwaitWorkOrForce() {
    if (WorkEnded(static_cast<DWORD>(options.grace.count())) || !options.onForcedStop) return;
    if (claimed.exchange(true)) return;  // the work has just ended and claimed its outcome
    options.onForcedStop();
    // Not ExitProcess: the work's thread is inside a call that may hold locks the libraries'
    // shutdown would wait for.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(options.forcedExitCode));
  }

  void Run();
  HWND MakeWindow();
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
};

LRESULT CALLBACK TStopWatch::TState::WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // The window lives no longer than the work.
  auto* self = reinterpret_cast<TState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  LRESULT result = 0;
  if (self && self->guard.HandleMessage(hwnd, msg, wp, result)) return result;
  return DefWindowProcW(hwnd, msg, wp, lp);
}

HWND TStopWatch::TState::MakeWindow() {
  static const bool registered = [] {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = &TState::WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kStopWatchWindowClass;
    return RegisterClassW(&wc) != 0;
  }();
  if (!registered) return nullptr;
  const std::wstring reason = Wide(options.reason);
  // Top-level (a message-only window is not told of the session's end), never shown.
  HWND hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kStopWatchWindowClass, reason.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) return nullptr;
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (!options.currentReason) ShutdownBlockReasonCreate(hwnd, reason.c_str());
  return hwnd;
}

void TStopWatch::TState::Run() {
  HANDLE waits[2] = {doneEvent.Get(), stopEvent.Get()};
  const DWORD count = stopEvent ? 2 : 1;
  const bool watchSession = !options.reason.empty();
  // Until the window is due: the work's end, or the twin's request.
  DWORD r = WaitForMultipleObjects(count, waits, FALSE,
                                   watchSession ? static_cast<DWORD>(options.windowDelay.count()) : INFINITE);
  if (r == WAIT_OBJECT_0) return;
  if (r == WAIT_OBJECT_0 + 1) {
    AskStop(TStopCause::Console);
    AwaitWorkOrForce();
    return;
  }
  HWND window = MakeWindow();
  for (;;) {
    r = MsgWaitForMultipleObjects(count, waits, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    if (r == WAIT_OBJECT_0 + 1 && count == 2) {
      AskStop(TStopCause::Console);
      AwaitWorkOrForce();
      break;
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (r == WAIT_FAILED) break;
  }
  if (window) {
    ShutdownBlockReasonDestroy(window);
    DestroyWindow(window);
  }
}

TStopWatch::TStopWatch(TStopWatchOptions options) : state_(std::make_shared<TState>()) {
  state_->options = std::move(options);
  state_->doneEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // The twin made the event before this process ran; without a twin there is none.
  state_->stopEvent.Reset(OpenEventW(SYNCHRONIZE, FALSE, Wide(StopEventName(GetCurrentProcessId())).c_str()));
  // A console that this process attached itself to, to write its lines, is interrupted.
  ConsoleStops().OnStop([state = state_] { state->AskStop(TStopCause::Console); });
  if (!state_->doneEvent) return;  // nothing to wait with: the work runs unwatched
  if (!state_->stopEvent && state_->options.reason.empty()) return;  // nothing to watch
  try {
    state_->thread = std::thread([state = state_] { state->Run(); });
  } catch (...) {
    // No thread: the work runs unwatched, as it did before there was a watch.
  }
}

bool TStopWatch::ClaimOutcome() { return !state_->claimed.exchange(true); }

void AwaitForcedEnd() {
  for (;;) Sleep(INFINITE);
}

TStopWatch::~TStopWatch() {
  ConsoleStops().OnStop(nullptr);
  state_->End();
  ClaimOutcome();
  if (state_->doneEvent) SetEvent(state_->doneEvent.Get());
  if (state_->thread.joinable()) state_->thread.join();
}

}  // namespace vantrelo
