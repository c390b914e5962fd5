// What the hot folder asks of the file system where real disks do what Wine does not show, as a
// seam: opening a file (an access refusal that is a permission and not a sharing conflict), what a
// file is (a cloud placeholder, whose data is fetched on its first read), and reading it (a fetch
// that fails while offline). It also marks each step of putting a file aside and of the recovery
// at start, where a test stands in for a kill. The base class is Windows itself; tests derive.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/result.h"

namespace vantrelo {

// The steps after which a watcher may be killed while it puts a file aside.
enum class TAsideStep {
  RecordWritten,  // the outcome record is written beside the file
  Moved,          // the file has left Printing\ (its record may still be there)
  NoteWritten,    // its note is beside it in Failed\ (the record is still there)
};

// What an open file is.
struct TFileFacts {
  DWORD attributes = 0;
  std::uint64_t size = 0;
  std::uint64_t index = 0;  // its number on its volume (the same through a rename)
};

class TFolderSystem {
 public:
  virtual ~TFolderSystem() = default;
  // CreateFileW for an existing file; an invalid handle, with GetLastError() set, when it fails.
  virtual HANDLE Open(const std::string& path, DWORD access, DWORD share);
  // What the open file is.
  virtual TResult<TFileFacts> Describe(HANDLE file);
  // Reads up to `count` bytes at `offset` of the open file; gives the count read (0 at its end).
  virtual TResult<std::size_t> ReadAt(HANDLE file, std::uint64_t offset, void* buffer, std::size_t count);
  // A step of putting a file aside is done.
  virtual void Passed(TAsideStep) {}
};

// Windows itself.
TFolderSystem& WindowsFolderSystem();

}  // namespace vantrelo
