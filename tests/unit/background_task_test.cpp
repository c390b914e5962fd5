// Work on a thread of its own: its error comes back to the caller, its end is told, and nothing
// outlives the task.
#include "window/background_task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace vantrelo {
namespace {

TEST(BackgroundTask, TheWorkRunsElsewhereAndItsErrorComesBack) {
  const struct {
    const char* outcome;
    std::function<void()> work;
    std::optional<std::string> error;
  } cases[] = {
      {"succeeds", [] {}, std::nullopt},
      {"raises", [] { throw std::runtime_error("Only 1 of 2 bytes were sent to the printer."); },
       "Only 1 of 2 bytes were sent to the printer."},
      {"raises something else", [] { throw 7; }, "Unexpected error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    TBackgroundTask task;
    std::promise<std::thread::id> ended;
    task.Start(c.work, [&] { ended.set_value(std::this_thread::get_id()); });
    EXPECT_TRUE(task.Running());
    auto told = ended.get_future();
    ASSERT_EQ(told.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(told.get(), std::this_thread::get_id());
    EXPECT_EQ(task.Finish(), c.error);
    EXPECT_FALSE(task.Running());
    EXPECT_EQ(task.Finish(), std::nullopt);  // told once
  }
}

TEST(BackgroundTask, OneAtATimeAndNoneOutlivesItsTask) {
  std::atomic<bool> release{false}, finished{false};
  {
    TBackgroundTask task;
    task.Start(
        [&] {
          while (!release) std::this_thread::yield();
          finished = true;
        },
        nullptr);
    EXPECT_THROW(task.Start([] {}, nullptr), std::logic_error);
    release = true;
  }  // waits for the work
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace vantrelo
