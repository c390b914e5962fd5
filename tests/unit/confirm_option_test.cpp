// --confirm[=<seconds>]: the default, the bounds and every value that is no whole number of seconds.
#include "cli/confirm_option.h"

#include <gtest/gtest.h>

namespace vantrelo {
namespace {

TEST(ConfirmOption, WholeSecondsFromOneToADay) {
  const struct {
    const char* value;
    long long seconds;  // -1: refused
  } cases[] = {{"", 60},    {"1", 1},     {"60", 60},  {"0090", 90}, {"86400", 86400}, {"0", -1},
               {"86401", -1}, {"-5", -1}, {"+5", -1},  {"1.5", -1},  {" 5", -1},       {"5s", -1},
               {"9999999999999999999999", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const TResult<std::chrono::seconds> time = ParseConfirmTime(c.value);
    if (c.seconds < 0) {
      ASSERT_FALSE(time.Ok());
      EXPECT_EQ(time.Error().text,
                std::string("--confirm takes a whole number of seconds from 1 to 86400, not \"") + c.value + "\".");
    } else {
      ASSERT_TRUE(time.Ok());
      EXPECT_EQ(time.Value().count(), c.seconds);
    }
  }
  // What a message quotes of a long value is bounded.
  const TResult<std::chrono::seconds> long_ = ParseConfirmTime(std::string(5000, 'x'));
  ASSERT_FALSE(long_.Ok());
  EXPECT_EQ(long_.Error().text.size(), std::string("--confirm takes a whole number of seconds from 1 to 86400, not \"\".").size() + 35);
}

}  // namespace
}  // namespace vantrelo
