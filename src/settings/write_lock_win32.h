// The writers' lock of one file: instances that read, change and write back the same file take
// turns, so no update of one is lost to another.
#pragma once

#include <string>

#include "base/handles_win32.h"

namespace vantrelo {

// The lock's name for a resolved file path: a named mutex of this logon session, named after the
// path with its letter case folded (as the file system compares names), so every instance that
// writes the file, by whatever spelling, takes the same one.
std::wstring WriteLockName(const std::string& resolvedPath);

// A named mutex held for one read-modify-write. A holder that is killed releases it: the next
// waiter gets it "abandoned", which is safe to take, since the file itself is only ever replaced
// whole.
class TWriteLock {
 public:
  explicit TWriteLock(const std::string& resolvedPath);
  TWriteLock(const TWriteLock&) = delete;
  TWriteLock& operator=(const TWriteLock&) = delete;
  ~TWriteLock();

  // Waits at most `timeoutMs` for the lock; false when another holder kept it that long (or the
  // mutex could not be made).
  bool Acquire(unsigned long timeoutMs);

 private:
  TObjectHandle mutex_;
  bool held_ = false;
};

}  // namespace vantrelo
