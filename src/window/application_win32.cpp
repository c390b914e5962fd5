/*
 * Runs the main thread's message loop and the calls queued for it. Queued calls wait in a list,
 * and a message posted to the main form's window has them run between other messages. Errors from
 * creating or showing a form end in HandleException.
 */
#include "window/application.h"

#include <windows.h>

#include "base/exception_message.h"
#include "base/text_win32.h"
#include "cli/exit_code.h"
#include "window/form.h"

namespace vantrelo {

TApplication& Application() {
  static TApplication app;
  return app;
}

void TApplication::CreateForm(TForm& form) {
  if (!mainForm_) mainForm_ = &form;
  try {
    if (form.OnCreate) form.OnCreate();
  } catch (...) {
    HandleException();
  }
}

int TApplication::Run() {
  if (!mainForm_) return 0;
  try {
    mainForm_->Show();
  } catch (...) {
    HandleException();
    return kExitStartupFailed;
  }
  running_ = true;
  // Calls queued before the loop ran posted no wake-up. One message is enough for them, since
  // ProcessAsyncCalls takes the whole list.
  if (!asyncCalls_.empty()) PostAsyncWakeUp();
  MSG msg;
  for (;;) {
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    // GetMessageW gives 0 for WM_QUIT and -1 on failure, when msg holds nothing to dispatch.
    if (r == 0 || r == -1) break;
    if (mainForm_->IsDialogMessage(msg)) continue;  // Tab, Space and Enter on controls
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  running_ = false;
  return 0;
}

void TApplication::QueueAsyncCall(std::function<void()> call) {
  asyncCalls_.push_back(std::move(call));
  if (running_) PostAsyncWakeUp();
}

void TApplication::PostAsyncWakeUp() {
  // Posted to the window, not the thread: a modal loop would drop a thread message.
  if (mainForm_ && mainForm_->Handle()) PostMessageW(mainForm_->Handle(), kAsyncCallMessage, 0, 0);
}

void TApplication::ProcessAsyncCalls() {
  // The list is emptied before the calls run: one that queues another adds to the new list, not to
  // the one being walked, and it runs on a later wake-up.
  auto calls = std::move(asyncCalls_);
  asyncCalls_.clear();
  for (auto& call : calls) call();
}

void TApplication::HandleException() const {
  const std::string message = CurrentExceptionMessage();
  if (OnException)
    OnException(message);
  else
    ShowException(message);
}

void TApplication::ShowException(const std::string& message) const {
  HWND owner = mainForm_ && mainForm_->Visible() ? mainForm_->Handle() : nullptr;
  std::wstring text = Wide(message), caption = Wide(Title);
  MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace vantrelo
