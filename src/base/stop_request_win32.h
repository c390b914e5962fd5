// The console twin's side of a stop request (see stop_request.h): the event it makes for the
// process it starts, and its answer to Ctrl+C, Ctrl+Break and the closing of its console, which
// reach only the twin (vantrelo.exe is attached to no console).
#pragma once

#include <windows.h>

#include <atomic>
#include <optional>

#include "base/handles_win32.h"

namespace vantrelo {

class TStopRequester {
 public:
  // Makes the event StopEventName(processId), manual reset and not set, before that process runs.
  // 0, or the Windows error; ERROR_ALREADY_EXISTS when another program made it first (it could
  // set it, or have set it).
  DWORD Create(DWORD processId);

  // Asks the process to stop. A request made before Create is kept, and made by Create.
  void Request();

  // The process has ended and its output is relayed.
  void Finished(DWORD exitCode);

  // A console control event: Ctrl+C, Ctrl+Break and close ask the process to stop and are handled
  // (true): the twin does not end. Windows ends a closing console's processes when the handler
  // returns, so for a close this waits, at most `closeWaitMs`, until Finished: the process's last
  // words are relayed then, and its exit code is given back to end the twin with. Other events
  // are not handled (false).
  bool OnConsoleEvent(DWORD event, DWORD closeWaitMs, std::optional<DWORD>* finishedCode);

 private:
  TObjectHandle event_;
  std::atomic<HANDLE> eventForRequests_{nullptr};  // read by the console's thread
  TObjectHandle finished_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::atomic<bool> requested_{false};
  std::atomic<DWORD> exitCode_{0};
};

}  // namespace vantrelo
