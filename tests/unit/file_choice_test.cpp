// Which files a hot folder prints, and which it leaves to the programs still making them.
#include "watch/file_choice.h"

#include <gtest/gtest.h>

namespace vantrelo {
namespace {

// A temporary ending counts only as the last one and in either case: "x.tmp.zpl" is taken,
// "label.zpl.Part" is not, and "tmp" without a dot is an ordinary name. The three folder names are
// refused only as the whole name, so "Printed.zpl" and "Failed-1" pass.
TEST(HotFolderFileChoice, TakesNamesOtherThanAWritersOwn) {
  const struct {
    const char* name;
    bool taken;
  } cases[] = {
      {"label.zpl", true},          {"LABEL.ZPL", true},          {"shipping 12.prn", true},
      {"README", true},             {"x.tmp.zpl", true},          {"a.partial", true},
      {"label.zpl.txt", true},      {"ラベル.zpl", true},          {"tmp", true},
      {".label.zpl", false},        {".", false},                 {"..", false},
      {"~label.zpl", false},        {"~$order.doc", false},       {"label.tmp", false},
      {"label.TMP", false},         {"label.zpl.Part", false},    {"label.part", false},
      {".tmp", false},              {"", false},                  {"Printed", false},
      {"printing", false},          {"FAILED", false},            {"Printed.zpl", true},
      {"Failed-1", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTakenName(c.name), c.taken) << c.name;
}

// "label.zpl" is taken with every flag clear and refused when either of the last two is set alone.
// The final case has no flag set, so there the name by itself has to cause the refusal.
TEST(HotFolderFileChoice, LeavesFoldersHiddenAndSystemFilesAlone) {
  EXPECT_TRUE(IsTakenEntry({"label.zpl", false, false, false}));
  EXPECT_FALSE(IsTakenEntry({"Printed", true, false, false}));
  EXPECT_FALSE(IsTakenEntry({"label.zpl", false, true, false}));
  EXPECT_FALSE(IsTakenEntry({"desktop.ini", false, true, true}));
  EXPECT_FALSE(IsTakenEntry({"label.zpl", false, false, true}));
  EXPECT_FALSE(IsTakenEntry({"label.tmp", false, false, false}));
}

}  // namespace
}  // namespace vantrelo
