// The console twin's side of a stop request (see base/stop_request.h): the event it makes for the
// process it starts, set when the twin's console asks to stop (Ctrl+C, Ctrl+Break, close), which
// reach only the twin (vantrelo.exe is attached to no console).
#pragma once

#include <windows.h>

#include <atomic>

#include "base/handles_win32.h"
#include "base/result.h"

namespace vantrelo {

class TStopRequester {
 public:
  // Makes the event StopEventName(processId), manual reset and not set, before that process runs.
  // Fails with ERROR_ALREADY_EXISTS when another program made it first (it could set it, or have
  // set it).
  TStatus Create(DWORD processId);

  // Asks the process to stop; from any thread. A request made before Create is kept, and made by
  // Create.
  void Request();

 private:
  TObjectHandle event_;
  std::atomic<HANDLE> eventForRequests_{nullptr};  // read by the console's thread
  std::atomic<bool> requested_{false};
};

}  // namespace vantrelo
