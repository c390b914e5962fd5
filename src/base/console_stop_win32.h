// A console's requests to stop, for the whole process: Ctrl+C, Ctrl+Break and the closing of the
// console. One handler serves the console twin (its own console), vantrelo.exe once it has
// attached itself to its parent's console to write its lines, and vantrelo.exe reached by a
// console's events without either (Wine sends a terminal's Ctrl+C to every program of it): none
// may end at once in the middle of a print, so a stop is passed to the work, and a closing console
// is given time for it. A console attached to is not ours: its prompt has come back, so a Ctrl+C
// or Ctrl+Break typed there belongs to the next command; only its close stops the work.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

#include "base/handles_win32.h"

namespace vantrelo {

// Whether a console control event asks the process to stop (Ctrl+C, Ctrl+Break, close).
bool IsConsoleStop(DWORD event);

// How long a closing console's process stays alive to finish its stop: the smaller of 4 s and a
// second less than `hungAppTimeoutMs`, the time Windows gives a console's handler before it ends
// the process (SPI_GETHUNGAPPTIMEOUT, 5 s unless changed); 4 s when that is not known.
DWORD CloseWaitMs(std::optional<DWORD> hungAppTimeoutMs);
// The same for this system's setting.
DWORD ConsoleCloseWaitMs();

// What the process does with its console's stops.
class TConsoleStops {
 public:
  // What a stop does: called on the console's thread, one at a time; a later call replaces it,
  // nullptr removes it (the event is then handled and ignored, so that the work finishes as it
  // would).
  void OnStop(std::function<void()> stop);
  // The process's work has ended with `exitCode`.
  void WorkEnded(DWORD exitCode);
  // The console is one this process attached itself to: Ctrl+C and Ctrl+Break are handled and
  // ignored; only its close asks for the stop.
  void Attached() { attached_ = true; }
  // One console control event: a stop calls the stop and is handled (true); for a close it then
  // waits, at most `closeWaitMs`, for WorkEnded, whose code `ended` gets. Others: false.
  bool Handle(DWORD event, DWORD closeWaitMs, std::optional<DWORD>& ended);

 private:
  std::mutex mutex_;
  std::function<void()> stop_;
  TObjectHandle ended_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::atomic<DWORD> exitCode_{0};
  std::atomic<bool> attached_{false};
};

// The process's own; kept until the process ends (the console's thread may use it while the main
// thread exits).
TConsoleStops& ConsoleStops();

// The handler over ConsoleStops(): a closing console's process ends with the work's own code
// once it has ended (not Windows' code), else when Windows ends it.
BOOL WINAPI ConsoleStopHandler(DWORD event);

// Installs the handler (once is enough; again does no harm).
void CatchConsoleStops();

}  // namespace vantrelo
