// The application object's report of an error raised while a form is created: start-up goes on.
// (Without a display, as these tests run, the error box returns at once.)
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "window/application.h"
#include "window/controls.h"

namespace vantrelo {
namespace {

TEST(Application, AnErrorDuringFormCreationIsReportedAndStartUpGoesOn) {
  struct Case {
    const char* what;
    void (*raise)();
  } const cases[] = {
      {"runtime error", [] { throw std::runtime_error("disk on fire"); }},
      {"out of memory", [] { throw std::bad_alloc(); }},
      {"not an exception class", [] { throw 42; }},
  };
  for (const Case& c : cases) {
    TApplication app;
    app.Title = "Vantrelo";
    TForm form;
    bool before = false, after = false;
    form.OnCreate = [&] {
      before = true;
      c.raise();
      after = true;
    };
    EXPECT_NO_THROW(app.CreateForm(form)) << c.what;
    EXPECT_TRUE(before) << c.what;
    EXPECT_FALSE(after) << c.what;
    EXPECT_EQ(app.MainForm(), &form) << c.what;  // the window still opens with what was built
  }
}

TEST(Application, TheFirstFormCreatedIsTheMainForm) {
  TApplication app;
  TForm first, second;
  app.CreateForm(first);
  app.CreateForm(second);
  EXPECT_EQ(app.MainForm(), &first);
}

}  // namespace
}  // namespace vantrelo
