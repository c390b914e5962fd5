/*
 * Opens a disk file, fixes its size once, and serves it in pieces that add up to exactly that
 * size. The constructor raises on whatever would make the file unprintable, so a finished object
 * has an open file and a size above 0.
 */
#include "printing/print_file_win32.h"

#include <algorithm>
#include <stdexcept>

#include "base/system_error.h"

namespace vantrelo {

namespace {
const char kReadError[] = "Stream read error";
}  // namespace

TPrintFile::TPrintFile(const std::string& fileName) {
  // Others may go on reading and writing the file, but not delete it from under the print.
  if (const TStatus opened = file_.Open(fileName, TFileReader::TSharing::ReadWrite); !opened)
    throw std::runtime_error("Unable to open file \"" + fileName + "\": " + opened.Error().text);
  if (!file_.IsDiskFile())
    throw std::runtime_error("Unable to open file \"" + fileName + "\": it is not a file on a disk.");
  const TResult<std::uint64_t> size = file_.Size();
  if (!size) throw std::runtime_error(kReadError);
  size_ = size.Value();
  if (size_ == 0) throw std::runtime_error("The file is empty.");
}

std::size_t TPrintFile::ReadPiece(unsigned char* buffer, std::size_t capacity) {
  // With 300000 bytes left and a capacity of 262144, successive calls return 262144, 37856 and
  // then 0.
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, Remaining()));
  std::size_t have = 0;
  while (have < want) {
    const TResult<std::size_t> got = file_.ReadNext(buffer + have, want - have);
    // A read of 0 bytes means the file ended early; without this test the loop would never finish.
    if (!got || got.Value() == 0) throw std::runtime_error(kReadError);
    have += got.Value();
  }
  read_ += have;
  return have;
}

}  // namespace vantrelo
