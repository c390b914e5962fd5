// When a hot folder tries a waiting printer again, and a file another program still has open.
#include "watch/retry_schedule.h"

#include <gtest/gtest.h>

namespace vantrelo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(HotFolderRetries, AWaitingPrinterIsTriedAfterAFewSecondsThenLessOftenAtMostEveryMinute) {
  EXPECT_EQ(PrinterRetryDelay(1), seconds(3));
  seconds previous(0);
  for (int tries = 1; tries <= 100; ++tries) {
    const seconds pause = PrinterRetryDelay(tries);
    EXPECT_GE(pause, previous) << tries;
    EXPECT_LE(pause, seconds(60)) << tries;
    previous = pause;
  }
  EXPECT_EQ(PrinterRetryDelay(6), seconds(60));
  EXPECT_EQ(PrinterRetryDelay(1000000), seconds(60));
  EXPECT_EQ(PrinterRetryDelay(0), seconds(3));
}

TEST(HotFolderRetries, AFileStillOpenIsLookedAtSoonThenTwiceASecond) {
  EXPECT_EQ(BusyFileDelay(1), milliseconds(60));
  EXPECT_LT(BusyFileDelay(1), BusyFileDelay(2));
  EXPECT_EQ(BusyFileDelay(1000), milliseconds(500));
}

TEST(HotFolderRetries, EachPrinterWaitsOnItsOwnUntilATryGoesThrough) {
  TWaitingPrinters waiting;
  const auto t0 = TWaitingPrinters::TClock::time_point{} + seconds(1000);
  EXPECT_FALSE(waiting.Waiting("ZEBRA", t0));
  EXPECT_FALSE(waiting.NextTry(t0));

  EXPECT_EQ(waiting.Failed("ZEBRA", t0), seconds(3));
  EXPECT_TRUE(waiting.Waiting("ZEBRA", t0 + seconds(2)));
  EXPECT_FALSE(waiting.Waiting("OFFICE", t0 + seconds(2)));  // files for other printers go on
  EXPECT_EQ(waiting.NextTry(t0), t0 + seconds(3));
  EXPECT_FALSE(waiting.Waiting("ZEBRA", t0 + seconds(3)));  // due: the next file may try it
  EXPECT_FALSE(waiting.NextTry(t0 + seconds(3)));           // a due try wakes nobody by itself

  EXPECT_EQ(waiting.Failed("ZEBRA", t0 + seconds(3)), seconds(5));
  EXPECT_EQ(waiting.Failed("OFFICE", t0 + seconds(4)), seconds(3));
  EXPECT_EQ(waiting.NextTry(t0 + seconds(4)), t0 + seconds(7));
  waiting.Succeeded("ZEBRA");
  EXPECT_FALSE(waiting.Waiting("ZEBRA", t0 + seconds(4)));
  EXPECT_EQ(waiting.Failed("ZEBRA", t0 + seconds(10)), seconds(3));  // a new wait starts over
}

}  // namespace
}  // namespace vantrelo
