#include "base/unique_handle.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vantrelo {
namespace {

// Handles are numbers; -1 is none. Every close is recorded by the closer's log.
struct TLoggedCloser {
  using Type = int;
  std::vector<int>* log = nullptr;
  static Type Invalid() { return -1; }
  bool Close(Type h) const {
    log->push_back(h);
    return h != 13;  // the system refuses to close 13
  }
};
using TNumberHandle = TUniqueHandle<TLoggedCloser>;

TEST(UniqueHandle, ClosesEachHandleExactlyOnceOnEveryPath) {
  std::vector<int> closed;
  {
    TNumberHandle a(1, {&closed});
    TNumberHandle none(-1, {&closed});
    EXPECT_TRUE(a.Valid());
    EXPECT_FALSE(none);
    TNumberHandle b = std::move(a);  // moved: only b closes it
    EXPECT_FALSE(a.Valid());
    EXPECT_EQ(b.Get(), 1);
    b.Reset(2);  // 1 closed now
    EXPECT_EQ(closed, std::vector<int>{1});
    TNumberHandle c(3, {&closed});
    c = std::move(b);  // 3 closed, 2 taken over
    EXPECT_EQ(closed, (std::vector<int>{1, 3}));
    TNumberHandle d(4, {&closed});
    EXPECT_EQ(d.Release(), 4);  // given up: never closed here
  }
  EXPECT_EQ(closed, (std::vector<int>{1, 3, 2}));
}

TEST(UniqueHandle, AFailedCloseIsReportedAndTheHandleGivenUp) {
  std::vector<int> closed;
  TNumberHandle h(13, {&closed});
  EXPECT_FALSE(h.Reset());
  EXPECT_FALSE(h.Valid());
  EXPECT_TRUE(h.Reset());  // nothing left to close
  EXPECT_EQ(closed, std::vector<int>{13});
}

}  // namespace
}  // namespace vantrelo
