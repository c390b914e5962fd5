#include "base/stop_request_win32.h"

#include "base/stop_request.h"
#include "base/text_win32.h"

namespace vantrelo {

DWORD TStopRequester::Create(DWORD processId) {
  const std::wstring name = Wide(StopEventName(processId));
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  if (!h) return GetLastError();
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return ERROR_ALREADY_EXISTS;
  }
  event_.Reset(h);
  // A request on the console's thread meanwhile sees the handle, or is seen here; setting the
  // event twice does no harm.
  eventForRequests_ = h;
  if (requested_) SetEvent(h);
  return 0;
}

void TStopRequester::Request() {
  requested_ = true;
  if (HANDLE h = eventForRequests_) SetEvent(h);
}

void TStopRequester::Finished(DWORD exitCode) {
  exitCode_ = exitCode;
  if (finished_) SetEvent(finished_.Get());
}

bool TStopRequester::OnConsoleEvent(DWORD event, DWORD closeWaitMs, std::optional<DWORD>* finishedCode) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return false;
  Request();
  if (event == CTRL_CLOSE_EVENT && finished_ && WaitForSingleObject(finished_.Get(), closeWaitMs) == WAIT_OBJECT_0)
    *finishedCode = exitCode_.load();
  return true;
}

}  // namespace vantrelo
