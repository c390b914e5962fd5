// A file read from its start in pieces, each into a buffer of the caller's: a file of any size is
// read in constant memory, and the reader closes it on every path. The one reader of files: the
// settings file is read whole through it, the file to print piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/file_stamp.h"
#include "base/handles_win32.h"
#include "base/result.h"

namespace vantrelo {

// Which version of which file `file` is (an open handle).
TResult<TFileStamp> ReadFileStamp(HANDLE file);

class TFileReader {
 public:
  // What others may do with the file while it is read: go on reading and writing it, and with
  // Delete also delete or replace it (a writer swapping in a new settings file). ReadDelete lets
  // no one write it meanwhile: an open for writing fails while it is read, and this open fails
  // while another holds the file open for writing (an editor saving it in place).
  enum class TSharing { ReadWrite, ReadWriteDelete, ReadDelete };

  // Opens an existing file (long paths included) for reading from its start, closing any file
  // held before.
  TStatus Open(const std::string& path, TSharing sharing);
  bool IsOpen() const { return file_.Valid(); }
  // True for a file on a disk; false for a pipe, a console or another device, which have no size
  // to read to and could block a read for ever.
  bool IsDiskFile() const;
  // The file's size as it is now.
  TResult<std::uint64_t> Size() const;
  // Which version of which file is open.
  TResult<TFileStamp> Stamp() const;
  // Reads the next bytes, at most `capacity`, into `buffer`: how many, 0 at the end of the file.
  TResult<std::size_t> ReadNext(void* buffer, std::size_t capacity);
  void Close() { file_.Reset(); }

 private:
  TFileHandle file_;
};

}  // namespace vantrelo
