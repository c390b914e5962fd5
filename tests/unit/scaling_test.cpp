/*
 * Checks the integer arithmetic that carries lengths from one pixel density to another: value
 * times target over source, with 96 as the source for design sizes, halves rounded away from zero
 * and results held within int.
 */
#include "window/scaling.h"

#include <gtest/gtest.h>

#include <limits>

namespace vantrelo {
namespace {

TEST(ScaleDesignSize, RoundsHalfAwayFromZero) {
  struct Case {
    int v, ppi, expected;
  } const cases[] = {
      {6, 120, 8},      // 7.5
      {58, 120, 73},    // 72.5
      {-6, 120, -8},    // -7.5
      {-58, 120, -73},  // -72.5
      {5, 120, 6},      // 6.25
      {-5, 120, -6},    // -6.25
      {474, 144, 711},
      {23, 192, 46},
      {0, 120, 0},
      {25, 72, 19},     // 18.75: also scales down
      {1, 144, 2},      // 1.5
      {-1, 144, -2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScaleDesignSize(c.v, c.ppi), c.expected) << c.v << " at " << c.ppi;
}

TEST(ScaleDesignSize, ReturnsTheArgumentAt96) {
  for (int v : {0, 1, -1, 7, 374, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
    EXPECT_EQ(ScaleDesignSize(v, 96), v);
}

// Doubling INT_MAX has no int result, so it stays at the limit; half of it, 1073741823, overflows
// 32 bits only in the product with 192, and 2147483646 must come out.
TEST(ScaleDesignSize, LargeValuesNeitherOverflowNorWrap) {
  const int big = std::numeric_limits<int>::max();
  EXPECT_EQ(ScaleDesignSize(big, 192), big);  // clamped
  EXPECT_EQ(ScaleDesignSize(std::numeric_limits<int>::min(), 192), std::numeric_limits<int>::min());
  EXPECT_EQ(ScaleDesignSize(big / 2, 192), big - 1);  // exact 64-bit product
}

// The target density comes before the source: 46 * 96 / 192 = 23.
TEST(ScaleBetween, MovesBetweenDensitiesWithTheSameRounding) {
  EXPECT_EQ(ScaleBetween(46, 96, 192), 23);
  EXPECT_EQ(ScaleBetween(15, 144, 96), 23);  // 22.5
  EXPECT_EQ(ScaleBetween(9, 96, 96), 9);
  EXPECT_EQ(ScaleBetween(9, 96, 0), 9);  // no density known: unchanged
}

}  // namespace
}  // namespace vantrelo
