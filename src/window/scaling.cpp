#include "window/scaling.h"

#include <cstdint>
#include <limits>

namespace vantrelo {

int ScaleBetween(int v, int toPpi, int fromPpi) {
  if (toPpi == fromPpi || fromPpi <= 0) return v;
  const long double q = static_cast<long double>(static_cast<std::int64_t>(v) * toPpi) / fromPpi;
  const long double r = q >= 0 ? q + 0.5L : q - 0.5L;
  // Beyond int the result has no meaning as a pixel length; clamp rather than overflow.
  if (r >= static_cast<long double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (r <= static_cast<long double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(r);  // conversion cuts the fraction off
}

int ScaleDesignSize(int v, int pixelsPerInch) { return ScaleBetween(v, pixelsPerInch, kDesignPixelsPerInch); }

}  // namespace vantrelo
