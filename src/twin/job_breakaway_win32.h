// Windows Terminal runs each tab's programs in a job object and ends them all when the tab
// closes; other hosts (a script runner, a service) use jobs the same way. Where the twin's job
// lets a child leave it (JOB_OBJECT_LIMIT_BREAKAWAY_OK), vantrelo.exe is started outside it: it
// then outlives the twin by the moment it needs to stop its print cleanly (it waits on the twin's
// process and stops when that ends). Where the job does not, CREATE_BREAKAWAY_FROM_JOB makes
// CreateProcess fail with access denied, and the child is started inside the job: it is ended
// with the tab, and its network job, set to close by reset, is left unfinished at the printer.
#pragma once

#include <windows.h>

#include <functional>

#include "base/result.h"

namespace vantrelo {

// Whether this process is in a job that lets its children break away.
bool JobLetsChildrenBreakAway();

// Starts the child by `create` with `flags`, and CREATE_BREAKAWAY_FROM_JOB when `breakAway`; when
// the job refuses that (access denied), again without it.
TStatus StartOutsideTheJob(const std::function<TStatus(DWORD flags)>& create, DWORD flags, bool breakAway);

}  // namespace vantrelo
