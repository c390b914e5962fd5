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

}  // namespace vantrelo
