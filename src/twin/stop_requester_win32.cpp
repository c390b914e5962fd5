#include "twin/stop_requester_win32.h"

#include "base/stop_request.h"
#include "base/system_error.h"
#include "base/text_win32.h"

namespace vantrelo {

TStatus TStopRequester::Create(DWORD processId) {
  const std::wstring name = Wide(StopEventName(processId));
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  if (!h) return LastSystemError();
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(h);
    return SystemError(ERROR_ALREADY_EXISTS);
  }
  event_.Reset(h);
  // A request on the console's thread meanwhile sees the handle, or is seen here; setting the
  // event twice does no harm.
  eventForRequests_ = h;
  if (requested_) SetEvent(h);
  return {};
}

void TStopRequester::Request() {
  requested_ = true;
  if (HANDLE h = eventForRequests_) SetEvent(h);
}

}  // namespace vantrelo
