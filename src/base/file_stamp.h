// What tells one version of a file from another: which file it is (its volume and file index,
// which a save by rename changes) and its size and last-write time (which a save in place changes).
#pragma once

#include <cstdint>

namespace vantrelo {

struct TFileStamp {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  std::uint64_t size = 0;
  std::uint64_t lastWrite = 0;  // FILETIME, 100 ns since 1601

  friend bool operator==(const TFileStamp&, const TFileStamp&) = default;
};

}  // namespace vantrelo
