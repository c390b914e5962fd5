// The file to print, on its own: opened and measured before any printer is touched, then read
// piece by piece into the caller's buffer, and closed on every path. Whatever carries a print
// (the spooler, or another transport) sends the same pieces, so a file of any size is printed in
// constant memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/file_reader_win32.h"
#include "printing/print_pump.h"

namespace vantrelo {

class TPrintFile final : public TPrintSource {
 public:
  // Opens the file for reading, letting other programs go on reading and writing it, and takes
  // its size. Raises std::runtime_error: "Unable to open file "<name>": <reason>" when it cannot
  // be opened or is not a file on a disk, "Stream read error" when its size cannot be taken,
  // "The file is empty." for a size of 0.
  explicit TPrintFile(const std::string& fileName);

  // The size taken at the opening: exactly these bytes are printed, however the file changes.
  std::uint64_t Size() const override { return size_; }
  // The bytes of that size not read yet.
  std::uint64_t Remaining() const { return size_ - read_; }

  // Reads the next piece into `buffer`: exactly min(capacity, Remaining()) bytes, returned as the
  // count. Raises "Stream read error" when the file gives fewer (a read error, or the file was
  // cut short meanwhile).
  std::size_t ReadPiece(unsigned char* buffer, std::size_t capacity) override;

  // Closes the file (the destructor does so too).
  void Close() override { file_.Close(); }

 private:
  TFileReader file_;
  std::uint64_t size_ = 0;
  std::uint64_t read_ = 0;
};

}  // namespace vantrelo
