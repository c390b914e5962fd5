/*
 * Asks whether the current job permits breakaway, and starts a child with or without that flag
 * through a caller's function.
 */
#include "twin/job_breakaway_win32.h"

namespace vantrelo {

bool JobLetsChildrenBreakAway() {
  BOOL inJob = FALSE;
  if (!IsProcessInJob(GetCurrentProcess(), nullptr, &inJob) || !inJob) return false;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  // A null job handle names the job of the calling process.
  if (!QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits, sizeof limits, nullptr))
    return false;
  return (limits.BasicLimitInformation.LimitFlags & JOB_OBJECT_LIMIT_BREAKAWAY_OK) != 0;
}

TStatus StartOutsideTheJob(const std::function<TStatus(DWORD flags)>& create, DWORD flags, bool breakAway) {
  if (breakAway) {
    const TStatus started = create(flags | CREATE_BREAKAWAY_FROM_JOB);
    // Only access denied leads to a second call of create, which must therefore tolerate running
    // twice; any other error goes back unchanged.
    if (started || started.Error().code != ERROR_ACCESS_DENIED) return started;
  }
  return create(flags);
}

}  // namespace vantrelo
