#include "base/module_path.h"

#include <gtest/gtest.h>

namespace vantrelo {
namespace {

// The console twin starts vantrelo.exe by the path this gives: a path without a folder must give
// nothing, or Windows would search the current folder for a program of that name.
TEST(ProgramBeside, OnlyAFullPathWithAFolderGivesAProgram) {
  const struct {
    const char* module;
    const char* expected;  // nullptr: refused
  } cases[] = {
      {"C:\\Tools\\vantrelo.com", "C:\\Tools\\vantrelo.exe"},
      {"z:\\tmp\\a b\\vantrelo.com", "z:\\tmp\\a b\\vantrelo.exe"},
      {"C:\\vantrelo.com", "C:\\vantrelo.exe"},
      {"\\\\server\\share\\vantrelo.com", "\\\\server\\share\\vantrelo.exe"},
      {"\\\\?\\C:\\long\\vantrelo.com", "\\\\?\\C:\\long\\vantrelo.exe"},
      {"", nullptr},                      // the module's path could not be read
      {"vantrelo.com", nullptr},          // a bare name
      {"C:vantrelo.com", nullptr},        // relative to drive C:'s current folder
      {"Tools\\vantrelo.com", nullptr},   // relative to the current folder
      {"\\Tools\\vantrelo.com", nullptr}, // relative to the current drive
      {"C:\\Tools\\", nullptr},           // a folder, no module name
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    const auto path = ProgramBeside(c.module, "vantrelo.exe");
    if (c.expected) {
      ASSERT_TRUE(path.has_value());
      EXPECT_EQ(*path, c.expected);
    } else {
      EXPECT_FALSE(path.has_value()) << *path;
    }
  }
}

}  // namespace
}  // namespace vantrelo
