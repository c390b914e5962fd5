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
  if (!file_.Open(fileName, TFileReader::TSharing::ReadWrite))
    throw std::runtime_error("Unable to open file \"" + fileName + "\": " + SystemErrorText(GetLastError()));
  if (!file_.IsDiskFile())
    throw std::runtime_error("Unable to open file \"" + fileName + "\": it is not a file on a disk.");
  if (!file_.Size(size_)) throw std::runtime_error(kReadError);
  if (size_ == 0) throw std::runtime_error("The file is empty.");
}

std::size_t TPrintFile::ReadPiece(unsigned char* buffer, std::size_t capacity) {
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, Remaining()));
  std::size_t have = 0;
  while (have < want) {
    std::size_t got = 0;
    if (!file_.ReadNext(buffer + have, want - have, got) || got == 0) throw std::runtime_error(kReadError);
    have += got;
  }
  read_ += have;
  return have;
}

}  // namespace vantrelo
