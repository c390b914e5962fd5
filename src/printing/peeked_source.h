// The first bytes of a print's file, read before the printer is touched (they tell the job's
// language) and handed on first, so that the job is exactly the bytes that were looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "printing/print_pump.h"

namespace vantrelo {

class TPeekedSource final : public TPrintSource {
 public:
  // Reads the first `headSize` bytes of `source` (all of it when it is shorter); raises as the
  // source's read does. `watch`, when given, sees every byte handed on, in order.
  TPeekedSource(TPrintSource& source, std::size_t headSize, std::function<void(std::string_view)> watch = {});

  std::string_view Head() const { return head_; }
  std::uint64_t Size() const override { return source_.Size(); }
  std::size_t ReadPiece(unsigned char* buffer, std::size_t capacity) override;
  void Close() override { source_.Close(); }

 private:
  TPrintSource& source_;
  std::string head_;
  std::size_t headGiven_ = 0;
  std::uint64_t given_ = 0;
  std::function<void(std::string_view)> watch_;
};

}  // namespace vantrelo
