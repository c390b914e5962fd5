/*
 * Feeds a claimed file to the print loop through the claim's own handle. PrintClaimedFile builds
 * the source, which checks the handle and fixes the size, and PrintSource then pulls pieces from
 * it. The caller's `read` is both the count it watches and the source's position in the file.
 */
#include "watch/claimed_print_win32.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "printing/raw_print.h"

namespace vantrelo {
namespace {

const char kReadError[] = "Stream read error";

// The claimed file as the print reads it: from its start, at places of its own, so that the
// claim's handle needs no position.
class TClaimedSource final : public TPrintSource {
 public:
  TClaimedSource(HANDLE file, TFolderSystem& system, std::uint64_t& read) : file_(file), system_(system), read_(read) {
    if (GetFileType(file) != FILE_TYPE_DISK) throw std::runtime_error("The file is not a file on a disk.");
    const TResult<TFileFacts> facts = system.Describe(file);
    if (!facts) throw std::runtime_error(kReadError);
    size_ = facts.Value().size;
    if (size_ == 0) throw std::runtime_error("The file is empty.");
  }

  std::uint64_t Size() const override { return size_; }

  std::size_t ReadPiece(unsigned char* buffer, std::size_t capacity) override {
    // Bounded by the size taken at the start, so bytes appended later are not printed: with size
    // 100, `read_` 64 and capacity 64, `want` is 36, then 0.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size_ - read_));
    std::size_t have = 0;
    while (have < want) {
      const TResult<std::size_t> got = system_.ReadAt(file_, read_ + have, buffer + have, want - have);
      // No bytes before `want` is reached means the file got shorter; `read_` then leaves out this
      // unfinished piece.
      if (!got || got.Value() == 0) throw std::runtime_error(kReadError);
      have += got.Value();
    }
    read_ += have;
    return have;
  }

 private:
  HANDLE file_;
  TFolderSystem& system_;
  std::uint64_t size_ = 0;
  std::uint64_t& read_;
};

}  // namespace

void PrintClaimedFile(TPrinter& printer, const TClaimedFile& file, const TPrintTarget& target,
                      const TPrintControl& control, std::uint64_t& read, TFolderSystem& system) {
  read = 0;
  std::optional<TClaimedSource> source;
  try {
    source.emplace(file.hold.Get(), system, read);
  } catch (...) {
    control.Failed(TPrintFailure::File);
    throw;
  }
  PrintSource(printer, *source, target, control);
}

}  // namespace vantrelo
