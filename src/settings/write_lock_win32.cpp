/*
 * Serialises writers of one settings file across processes through a named mutex whose name comes
 * from the path.
 */
#include <windows.h>

#include "base/names_win32.h"
#include "base/object_names.h"
#include "base/text_win32.h"
#include "settings/write_lock_win32.h"

namespace vantrelo {

std::wstring WriteLockName(const std::string& resolvedPath) {
  // One spelling for the same file: without the long-path prefix, by its name key.
  std::string path = resolvedPath;
  if (path.starts_with("\\\\?\\UNC\\"))
    path = "\\\\" + path.substr(8);
  else if (path.starts_with("\\\\?\\"))
    path = path.substr(4);
  return Wide(SessionObjectName("SettingsWriter", ObjectKey(NameKey(path))));
}

TWriteLock::TWriteLock(const std::string& resolvedPath)
    : mutex_(CreateMutexW(nullptr, FALSE, WriteLockName(resolvedPath).c_str())) {}

TWriteLock::~TWriteLock() {
  if (held_) ReleaseMutex(mutex_.Get());
}

bool TWriteLock::Acquire(unsigned long timeoutMs) {
  if (!mutex_) return false;
  // The mutex counts repeated waits by its owner, but the destructor releases once.
  if (held_) return true;
  const DWORD wait = WaitForSingleObject(mutex_.Get(), timeoutMs);
  held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  return held_;
}

}  // namespace vantrelo
