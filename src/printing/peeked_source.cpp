/*
 * Reads the start of a source at construction and replays it ahead of the rest, so the reader
 * still gets the bytes in order.
 */
#include "printing/peeked_source.h"

#include <algorithm>
#include <cstring>

namespace vantrelo {

TPeekedSource::TPeekedSource(TPrintSource& source, std::size_t headSize, std::function<void(std::string_view)> watch)
    : source_(source), watch_(std::move(watch)) {
  head_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(headSize, source_.Size())));
  if (!head_.empty()) source_.ReadPiece(reinterpret_cast<unsigned char*>(head_.data()), head_.size());
}

std::size_t TPeekedSource::ReadPiece(unsigned char* buffer, std::size_t capacity) {
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, Size() - given_));
  // With a 4-byte head and 10 bytes in all, a first read of 6 takes 4 from the head and asks the
  // source for 2.
  const std::size_t fromHead = std::min(want, head_.size() - headGiven_);
  if (fromHead > 0) std::memcpy(buffer, head_.data() + headGiven_, fromHead);
  headGiven_ += fromHead;
  std::size_t done = fromHead;
  if (done < want) done += source_.ReadPiece(buffer + done, want - done);
  given_ += done;
  // A read at the end calls the watcher too, with an empty view.
  if (watch_) watch_(std::string_view(reinterpret_cast<const char*>(buffer), done));
  return done;
}

}  // namespace vantrelo
