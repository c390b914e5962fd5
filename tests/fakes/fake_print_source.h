// A file to print, held in memory: the print loop's source in the tests of the loop and of its
// sinks. It can fail a read at a given piece, as a file cut short or a disk error does.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "printing/print_pump.h"

namespace vantrelo {

class TFakePrintSource final : public TPrintSource {
 public:
  explicit TFakePrintSource(std::string bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadPiece(unsigned char* buffer, std::size_t capacity) override {
    if (failAt && pieces == *failAt) throw std::runtime_error("Stream read error");
    ++pieces;
    const std::size_t n = std::min(capacity, bytes_.size() - read_);
    std::copy_n(bytes_.data() + read_, n, buffer);
    read_ += n;
    return n;
  }
  void Close() override { closed = true; }

  std::optional<int> failAt;  // the read of this piece (from 0) fails
  int pieces = 0;
  bool closed = false;

 private:
  std::string bytes_;
  std::size_t read_ = 0;
};

}  // namespace vantrelo
