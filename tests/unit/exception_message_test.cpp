/*
 * Checks the text CurrentExceptionMessage returns inside a catch (...) block, while the exception
 * is still the one being handled.
 */
#include "base/exception_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace vantrelo {
namespace {

TEST(CurrentExceptionMessage, NamesWhatWasRaised) {
  const struct {
    std::function<void()> raise;
    const char* message;
  } cases[] = {
      {[] { throw std::runtime_error("Printer is printing"); }, "Printer is printing"},
      {[] { throw std::bad_alloc(); }, "Out of memory."},
      {[] { throw 42; }, "Unexpected error."},
  };
  for (const auto& c : cases) {
    try {
      c.raise();
      // Reached only when raise returns normally; without it, a case that threw nothing would pass
      // unnoticed.
      ADD_FAILURE() << "nothing raised";
    } catch (...) {
      EXPECT_EQ(CurrentExceptionMessage(), c.message);
    }
  }
}

}  // namespace
}  // namespace vantrelo
