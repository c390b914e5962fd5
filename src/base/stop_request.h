// A request from outside to stop what a process is doing. The console twin cannot pass Ctrl+C,
// Ctrl+Break or the closing of its console on to vantrelo.exe (a GUI program is attached to no
// console, and so never gets them): it sets an event named after vantrelo.exe's process instead.
// Named per process, and in the session's own namespace, so that only the twin that started a
// process can reach it.
#pragma once

#include <string>

#include "base/object_names.h"

namespace vantrelo {

// "Local\Vantrelo.Stop.<process id in decimal>": a manual-reset event that the twin creates before
// the process runs its first instruction, and sets to ask it to stop.
inline std::string StopEventName(unsigned long processId) {
  return SessionObjectName("Stop", std::to_string(processId));
}

// The environment variable in which the twin hands the process it starts a handle to itself, which
// that process inherits: a twin that is killed (a script's time-out, a closed terminal tab) stops
// the process as a Ctrl+C would, rather than leaving it printing on unseen. Believed only where the
// stop event exists (a twin made it) and the handle is a process's.
inline constexpr char kTwinProcessVariable[] = "VANTRELO_TWIN_PROCESS";

}  // namespace vantrelo
