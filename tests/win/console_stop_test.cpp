// A console's stops, for the console twin and for vantrelo.exe attached to its parent's console:
// Ctrl+C, Ctrl+Break and close become the process's stop and do not end it at once; on close the
// handler waits for the work's end. The twin's stop request: the event named after the child's
// process id, made before the child runs, set by the stop. Windows sends CTRL_CLOSE_EVENT when the
// console window closes; Wine ends a process on a closed terminal with SIGHUP instead, so the
// close is shown here.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "base/console_stop_win32.h"
#include "base/handles_win32.h"
#include "base/stop_request.h"
#include "base/text_win32.h"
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

}  // namespace
}  // namespace vantrelo
