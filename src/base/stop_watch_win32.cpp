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
namespace {

// How long the work has to end when the session ends: Windows ends a program without a visible
// window about 5 s after it asked, and the work's report must be out before that.
constexpr std::chrono::milliseconds kSessionEndGrace{3500};

// The twin's process, from the handle this process inherited (see kTwinProcessVariable); none
// when the variable names no process handle. The handle is this process's own to close.
TObjectHandle TwinProcess() {
  wchar_t text[32] = {};
  const DWORD n = GetEnvironmentVariableW(Wide(kTwinProcessVariable).c_str(), text, 32);
  if (n == 0 || n >= 32) return {};
  SetEnvironmentVariableW(Wide(kTwinProcessVariable).c_str(), nullptr);  // not handed on to others
  wchar_t* end = nullptr;
  const unsigned long long value = wcstoull(text, &end, 10);
  if (end == text || *end != L'\0' || value == 0) return {};
  const HANDLE h = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
  if (GetProcessId(h) == 0) return {};  // not a process handle of ours
  return TObjectHandle(h);
}

}  // namespace

struct TStopWatch::TState {
  TStopWatchOptions options;
  TObjectHandle stopEvent;  // the twin's, when a twin started this process
  TObjectHandle twin;       // the twin's process, when a twin started this process
  TObjectHandle doneEvent;  // set when the work has ended and its outcome is reported
  std::atomic<bool> claimed{false};  // the outcome is the work's (ClaimOutcome) or the watch's (forced)
  std::thread thread;

  // A hidden window: the session may end at once, and the work is stopped within its time.
  TSessionEndGuard guard{{
      false,
      {},
      [this] { AskStop(TStopCause::SessionEnd); },
      [this] { AwaitWorkOrForce(TStopCause::SessionEnd); },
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

  // After a stop: the work's bounded time to end (at the end of the session, what is left of the
  // few seconds Windows gives), else the stop reported and the process ended.
  void AwaitWorkOrForce(TStopCause cause) {
    std::chrono::milliseconds grace = options.grace;
    if (cause == TStopCause::SessionEnd) grace = std::min(grace, kSessionEndGrace);
    if (WorkEnded(static_cast<DWORD>(grace.count())) || !options.onForcedStop) return;
    if (claimed.exchange(true)) return;  // the work has just ended and claimed its outcome
    options.onForcedStop(cause);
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
  return hwnd;
}

void TStopWatch::TState::Run() {
  // The work's end, then what stops it: the twin's request, or the twin's end.
  HANDLE waits[3] = {doneEvent.Get()};
  DWORD count = 1;
  if (stopEvent) waits[count++] = stopEvent.Get();
  if (twin) waits[count++] = twin.Get();
  auto stopped = [count](DWORD r) { return r > WAIT_OBJECT_0 && r < WAIT_OBJECT_0 + count; };
  const bool watchSession = !options.reason.empty();
  // Until the window is due.
  DWORD r = WaitForMultipleObjects(count, waits, FALSE,
                                   watchSession ? static_cast<DWORD>(options.windowDelay.count()) : INFINITE);
  if (r == WAIT_OBJECT_0) return;
  if (stopped(r)) {
    AskStop(TStopCause::Console);
    AwaitWorkOrForce(TStopCause::Console);
    return;
  }
  HWND window = MakeWindow();
  for (;;) {
    r = MsgWaitForMultipleObjects(count, waits, FALSE, INFINITE, QS_ALLINPUT);
    if (r == WAIT_OBJECT_0) break;
    if (stopped(r)) {
      AskStop(TStopCause::Console);
      AwaitWorkOrForce(TStopCause::Console);
      break;
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (r == WAIT_FAILED) break;
  }
  if (window) DestroyWindow(window);
}

TStopWatch::TStopWatch(TStopWatchOptions options) : state_(std::make_shared<TState>()) {
  state_->options = std::move(options);
  state_->doneEvent.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  // The twin made the event before this process ran; without a twin there is none.
  state_->stopEvent.Reset(OpenEventW(SYNCHRONIZE, FALSE, Wide(StopEventName(GetCurrentProcessId())).c_str()));
  if (state_->stopEvent) state_->twin = TwinProcess();
  // A console's stop that reaches this process: from a console it attached itself to (its close
  // only), or from a terminal that sends its Ctrl+C to every program of it (Wine). The default
  // handler would end the process at once, with a job half sent and exit code 0.
  ConsoleStops().OnStop([state = state_] { state->AskStop(TStopCause::Console); });
  CatchConsoleStops();
  if (!state_->doneEvent) return;  // nothing to wait with: the work runs unwatched
  if (!state_->stopEvent && !state_->twin && state_->options.reason.empty()) return;  // nothing to watch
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
