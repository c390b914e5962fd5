// A console's stops, for the console twin and for vantrelo.exe attached to its parent's console:
// Ctrl+C, Ctrl+Break and close become the process's stop and do not end it at once; on close the
// handler waits for the work's end. The twin's stop request: the event named after the child's
// process id, made before the child runs, set by the stop. Windows sends CTRL_CLOSE_EVENT when the
// console window closes; Wine ends a process on a closed terminal with SIGHUP instead, so the
// close is shown here.
#include <gtest/gtest.h>

#include <optional>
#include <vector>
#include <thread>

#include "base/console_stop_win32.h"
#include "base/handles_win32.h"
#include "base/stop_request.h"
#include "base/text_win32.h"
#include "twin/job_breakaway_win32.h"
#include "twin/stop_requester_win32.h"

namespace vantrelo {
namespace {

// A process id no process has (ids are multiples of 4), ours to name events after.
DWORD NoProcess() {
  static DWORD next = GetCurrentProcessId() * 4 + 1;
  return next += 4;
}

TObjectHandle OpenStopEvent(DWORD processId) {
  return TObjectHandle(OpenEventW(SYNCHRONIZE, FALSE, Wide(StopEventName(processId)).c_str()));
}

bool IsSet(const TObjectHandle& event) { return WaitForSingleObject(event.Get(), 0) == WAIT_OBJECT_0; }

TEST(ConsoleStop, StopsBecomeTheProcesssStopAndTheProcessGoesOn) {
  TConsoleStops stops;
  int asked = 0;
  stops.OnStop([&] { ++asked; });
  std::optional<DWORD> ended;
  EXPECT_TRUE(stops.Handle(CTRL_C_EVENT, 0, ended));
  EXPECT_TRUE(stops.Handle(CTRL_BREAK_EVENT, 0, ended));
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(stops.Handle(CTRL_LOGOFF_EVENT, 0, ended));
  EXPECT_FALSE(stops.Handle(CTRL_SHUTDOWN_EVENT, 0, ended));
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(ended.has_value());
  // Without a stop the event is still handled: the command finishes as it would.
  stops.OnStop(nullptr);
  EXPECT_TRUE(stops.Handle(CTRL_C_EVENT, 0, ended));
  EXPECT_EQ(asked, 2);
}

// A closing console: the stop is asked for, and the handler returns only once the work has
// ended (the process then ends with the work's code), or when the time is up.
TEST(ConsoleStop, OnCloseTheHandlerWaitsForTheWorksEnd) {
  TConsoleStops stops;
  TObjectHandle asked(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  stops.OnStop([&] { SetEvent(asked.Get()); });
  std::jthread work([&] {  // stops when asked, as vantrelo.exe does, and ends with 3
    WaitForSingleObject(asked.Get(), 30000);
    stops.WorkEnded(3);
  });
  std::optional<DWORD> ended;
  EXPECT_TRUE(stops.Handle(CTRL_CLOSE_EVENT, 30000, ended));
  work.join();
  EXPECT_EQ(ended, std::optional<DWORD>(3));

  TConsoleStops late;
  std::optional<DWORD> none;
  EXPECT_TRUE(late.Handle(CTRL_CLOSE_EVENT, 50, none));  // the work never ends
  EXPECT_FALSE(none.has_value());
}

// A console this process attached itself to is not its own: the prompt has come back, and a
// Ctrl+C typed there belongs to the next command. Only the console's close stops the work.
TEST(ConsoleStop, OfAConsoleAttachedToOnlyTheCloseStopsTheWork) {
  TConsoleStops stops;
  stops.Attached();
  int asked = 0;
  stops.OnStop([&] { ++asked; });
  std::optional<DWORD> ended;
  EXPECT_TRUE(stops.Handle(CTRL_C_EVENT, 0, ended)) << "handled: the default would end the process";
  EXPECT_TRUE(stops.Handle(CTRL_BREAK_EVENT, 0, ended));
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(stops.Handle(CTRL_CLOSE_EVENT, 10, ended));
  EXPECT_EQ(asked, 1);
}

TEST(ConsoleStop, TheCloseWaitsWithinTheTimeWindowsGivesTheHandler) {
  EXPECT_EQ(CloseWaitMs(std::nullopt), 4000u);
  EXPECT_EQ(CloseWaitMs(5000), 4000u);   // the default
  EXPECT_EQ(CloseWaitMs(20000), 4000u);  // never longer than a person waits for a closing window
  EXPECT_EQ(CloseWaitMs(3000), 2000u);   // a second before Windows ends the process
  EXPECT_EQ(CloseWaitMs(1000), 500u);
  EXPECT_LT(ConsoleCloseWaitMs(), 5000u);
}

TEST(StopRequest, ARequestSetsTheEventTheChildOpens) {
  TStopRequester stop;
  const DWORD pid = NoProcess();
  ASSERT_TRUE(stop.Create(pid));
  TObjectHandle seen = OpenStopEvent(pid);  // as vantrelo.exe opens it
  ASSERT_TRUE(seen.Valid());
  EXPECT_FALSE(IsSet(seen));
  stop.Request();
  EXPECT_TRUE(IsSet(seen));
}

TEST(StopRequest, ARequestBeforeTheEventExistsIsKept) {
  TStopRequester stop;
  stop.Request();
  const DWORD pid = NoProcess();
  ASSERT_TRUE(stop.Create(pid));
  EXPECT_TRUE(IsSet(OpenStopEvent(pid)));
}

// An event of that name made by another program first could be set by it at any time.
TEST(StopRequest, AnEventThatExistsAlreadyIsRefused) {
  const DWORD pid = NoProcess();
  TObjectHandle squatter(CreateEventW(nullptr, TRUE, TRUE, Wide(StopEventName(pid)).c_str()));
  ASSERT_TRUE(squatter.Valid());
  TStopRequester stop;
  const TStatus made = stop.Create(pid);
  ASSERT_FALSE(made);
  EXPECT_EQ(made.Error().code, static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

// Windows Terminal ends a tab's programs through a job: where the job lets a child leave it, the
// twin starts vantrelo.exe outside it; where it does not, inside it.
TEST(JobBreakaway, AJobThatRefusesBreakawayStartsTheChildInsideIt) {
  const struct {
    bool breakAway;
    DWORD refusal;  // what CreateProcess answers to the breakaway flag; 0: takes it
    std::vector<DWORD> tried;
    bool started;
  } cases[] = {
      {false, 0, {0x4}, true},
      {true, 0, {0x4 | CREATE_BREAKAWAY_FROM_JOB}, true},
      {true, ERROR_ACCESS_DENIED, {0x4 | CREATE_BREAKAWAY_FROM_JOB, 0x4}, true},
      {true, ERROR_FILE_NOT_FOUND, {0x4 | CREATE_BREAKAWAY_FROM_JOB}, false},  // another failure is the answer
  };
  for (const auto& c : cases) {
    std::vector<DWORD> tried;
    const TStatus started = StartOutsideTheJob(
        [&](DWORD flags) -> TStatus {
          tried.push_back(flags);
          if ((flags & CREATE_BREAKAWAY_FROM_JOB) && c.refusal) return TError{"refused", c.refusal};
          return {};
        },
        0x4, c.breakAway);
    EXPECT_EQ(tried, c.tried);
    EXPECT_EQ(started.Ok(), c.started);
  }
}

}  // namespace
}  // namespace vantrelo
