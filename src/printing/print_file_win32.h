// The file to print, on its own: opened and measured before any printer is touched, then read
// piece by piece into the caller's buffer, and closed on every path. Whatever carries a print
// (the spooler, or another transport) sends the same pieces, so a file of any size is printed in
// constant memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/file_reader_win32.h"

namespace vantrelo {

// The bytes a print reads and hands on at a time. Measured under Wine with a 100 MB file: 4 KiB
// pieces cost twice the time of the read-and-write loop at its best, 16 KiB 20 % more; from
// 64 KiB to 256 KiB the loop is at its floor; 1 MiB is slower again (the buffer leaves the
// processor's cache) and 4 MiB five times slower. 256 KiB keeps the spooler calls per 100 MB at
// about 400 (each a call into the spooler service on Windows) at a quarter megabyte of memory.
inline constexpr std::size_t kPrintPieceSize = 256 * 1024;

class TPrintFile {
 public:
  // Opens the file for reading, letting other programs go on reading and writing it, and takes
  // its size. Raises std::runtime_error: "Unable to open file "<name>": <reason>" when it cannot
  // be opened or is not a file on a disk, "Stream read error" when its size cannot be taken,
  // "The file is empty." for a size of 0.
  explicit TPrintFile(const std::string& fileName);

  // The size taken at the opening: exactly these bytes are printed, however the file changes.
  std::uint64_t Size() const { return size_; }
  // The bytes of that size not read yet.
  std::uint64_t Remaining() const { return size_ - read_; }

  // Reads the next piece into `buffer`: exactly min(capacity, Remaining()) bytes, returned as the
  // count. Raises "Stream read error" when the file gives fewer (a read error, or the file was
  // cut short meanwhile).
  std::size_t ReadPiece(unsigned char* buffer, std::size_t capacity);

  // Closes the file (the destructor does so too).
  void Close() { file_.Close(); }

 private:
  TFileReader file_;
  std::uint64_t size_ = 0;
  std::uint64_t read_ = 0;
};

}  // namespace vantrelo
