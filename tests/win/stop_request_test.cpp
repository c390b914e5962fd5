// The console twin's stop request: the event named after the child's process id, made before the
// child runs, set on Ctrl+C, Ctrl+Break and close; on close the twin waits for the child's end.
// Windows sends CTRL_CLOSE_EVENT when the console window closes; Wine ends a process on a closed
// terminal with SIGHUP instead, so the close is shown here.
#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "base/handles_win32.h"
#include "base/stop_request.h"
#include "base/stop_request_win32.h"
#include "base/text_win32.h"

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

TEST(StopRequest, ConsoleStopsSetTheEventAndTheTwinGoesOn) {
  for (DWORD event : {DWORD{CTRL_C_EVENT}, DWORD{CTRL_BREAK_EVENT}}) {
    SCOPED_TRACE(event);
    TStopRequester stop;
    const DWORD pid = NoProcess();
    ASSERT_EQ(stop.Create(pid), 0u);
    TObjectHandle seen = OpenStopEvent(pid);  // as vantrelo.exe opens it
    ASSERT_TRUE(seen.Valid());
    EXPECT_FALSE(IsSet(seen));
    std::optional<DWORD> code;
    EXPECT_TRUE(stop.OnConsoleEvent(event, 0, &code));
    EXPECT_TRUE(IsSet(seen));
    EXPECT_FALSE(code.has_value());
  }
  TStopRequester stop;
  const DWORD pid = NoProcess();
  ASSERT_EQ(stop.Create(pid), 0u);
  std::optional<DWORD> code;
  EXPECT_FALSE(stop.OnConsoleEvent(CTRL_LOGOFF_EVENT, 0, &code));
  EXPECT_FALSE(IsSet(OpenStopEvent(pid)));
}

TEST(StopRequest, ARequestBeforeTheEventExistsIsKept) {
  TStopRequester stop;
  std::optional<DWORD> code;
  EXPECT_TRUE(stop.OnConsoleEvent(CTRL_C_EVENT, 0, &code));
  const DWORD pid = NoProcess();
  ASSERT_EQ(stop.Create(pid), 0u);
  EXPECT_TRUE(IsSet(OpenStopEvent(pid)));
}

// An event of that name made by another program first could be set by it at any time.
TEST(StopRequest, AnEventThatExistsAlreadyIsRefused) {
  const DWORD pid = NoProcess();
  TObjectHandle squatter(CreateEventW(nullptr, TRUE, TRUE, Wide(StopEventName(pid)).c_str()));
  ASSERT_TRUE(squatter.Valid());
  TStopRequester stop;
  EXPECT_EQ(stop.Create(pid), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
}

// A closing console: the event is set, and the handler returns only once the child has ended
// and its output is relayed (the twin then ends with the child's code), or when the time is up.
TEST(StopRequest, OnCloseTheHandlerWaitsForTheChildsEnd) {
  TStopRequester stop;
  const DWORD pid = NoProcess();
  ASSERT_EQ(stop.Create(pid), 0u);
  TObjectHandle seen = OpenStopEvent(pid);
  std::jthread child([&] {  // stops when asked, as vantrelo.exe does, and ends with 3
    WaitForSingleObject(seen.Get(), 30000);
    stop.Finished(3);
  });
  std::optional<DWORD> code;
  EXPECT_TRUE(stop.OnConsoleEvent(CTRL_CLOSE_EVENT, 30000, &code));
  child.join();
  EXPECT_EQ(code, std::optional<DWORD>(3));

  TStopRequester late;
  ASSERT_EQ(late.Create(NoProcess()), 0u);
  std::optional<DWORD> none;
  EXPECT_TRUE(late.OnConsoleEvent(CTRL_CLOSE_EVENT, 50, &none));  // the child never ends
  EXPECT_FALSE(none.has_value());
}

}  // namespace
}  // namespace vantrelo
