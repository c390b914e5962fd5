// The application object's report of an error raised while a form is created: the error is
// reported once, with its message, and start-up goes on.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "window/application.h"
#include "window/form.h"

namespace vantrelo {
namespace {

TEST(Application, AnErrorDuringFormCreationIsReportedAndStartUpGoesOn) {
  struct Case {
    const char* what;
    void (*raise)();
    const char* reported;
  } const cases[] = {
      {"runtime error", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {"out of memory", [] { throw std::bad_alloc(); }, "Out of memory."},
      {"not an exception class", [] { throw 42; }, "Unexpected error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TApplication app;
    app.Title = "Vantrelo";
    std::vector<std::string> reports;
    app.OnException = [&](const std::string& message) { reports.push_back(message); };
    TForm form;
    bool ran = false;
    form.OnCreate = [&] {
      ran = true;
      c.raise();
    };
    EXPECT_NO_THROW(app.CreateForm(form));
    EXPECT_TRUE(ran);
    EXPECT_EQ(reports, std::vector<std::string>{c.reported});
    EXPECT_EQ(app.MainForm(), &form);  // the window still opens with what was built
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
