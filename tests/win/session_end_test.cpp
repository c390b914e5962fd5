// The end of the session, as the guard answers it for a visible window (the main window, which
// may ask Windows to wait while it prints) and for a hidden one (a command-line print, a hot
// folder: Windows ends such a program about 5 s after it asked, whatever it answers). Real windows
// need the display; the guard's answers are shown here with none.
#include <gtest/gtest.h>

#include <string>

#include "base/session_end_win32.h"

namespace vantrelo {
namespace {

TEST(SessionEndGuard, OnlyAVisibleWindowThatWorksAsksWindowsToWait) {
  const struct {
    bool visible;
    const char* working;  // what the work does now; "" when it does nothing
    LRESULT answer;       // to WM_QUERYENDSESSION: TRUE lets the session end
  } cases[] = {
      {true, "Printing label.zpl to Zebra", FALSE},
      {true, "", TRUE},
      {false, "Printing label.zpl to Zebra", TRUE},
      {false, "", TRUE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.visible ? "visible, " : "hidden, ") + c.working);
    int stops = 0, waits = 0;
    TSessionEndGuard guard({c.visible, [&] { return std::string(c.working); }, [&] { ++stops; }, [&] { ++waits; }});
    LRESULT result = -1;
    ASSERT_TRUE(guard.HandleMessage(nullptr, WM_QUERYENDSESSION, 0, result));
    EXPECT_EQ(result, c.answer);
    EXPECT_EQ(stops + waits, 0) << "the question alone stops nothing";
    // Another program refused: the session goes on, and so does the work.
    ASSERT_TRUE(guard.HandleMessage(nullptr, WM_ENDSESSION, FALSE, result));
    EXPECT_EQ(stops + waits, 0);
    // The session ends: the work is stopped and awaited before the answer.
    ASSERT_TRUE(guard.HandleMessage(nullptr, WM_ENDSESSION, TRUE, result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(waits, 1);
    EXPECT_FALSE(guard.HandleMessage(nullptr, WM_CLOSE, 0, result));
  }
}

}  // namespace
}  // namespace vantrelo
