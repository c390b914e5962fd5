#include "settings/extensions.h"

#include <gtest/gtest.h>

namespace vantrelo {
namespace {

TEST(NormalizeExtension, TrimsLowersAndDropsOneStarThenOneDot) {
  const struct {
    const char* input;
    const char* result;
  } cases[] = {
      {"zpl", "zpl"},
      {".ZPL", "zpl"},
      {"*.zpl", "zpl"},
      {"  *.Zpl  ", "zpl"},
      {"*zpl", "zpl"},
      {"**zpl", "*zpl"},
      {"**.zpl", "*.zpl"},
      {"..zpl", ".zpl"},
      {".*zpl", "*zpl"},
      {"*.", ""},
      {"*", ""},
      {".", ""},
      {"tar.GZ", "tar.gz"},
      {"* .zpl", " .zpl"},
      {"", ""},
      {"   ", ""},
      {"\t\x01*.ZPL\x1f\t", "zpl"},
      {"ÄBC.Zpl", "Äbc.zpl"},  // only A-Z change case
      {"a\"B", "a\"b"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeExtension(c.input), c.result) << "[" << c.input << "]";
}

TEST(NormalizeExtensionList, SplitsNormalisesDropsEmptiesAndDuplicatesAndJoins) {
  const struct {
    const char* input;
    const char* result;
  } cases[] = {
      {"zpl,epl,dpl,ipl", "zpl,epl,dpl,ipl"},
      {"ZPL; *.Epl", "zpl,epl"},
      {"*.zpl *.prn", "zpl,prn"},
      {"zpl, ZPL, .zpl,*.zpl", "zpl"},
      {"prn,zpl,prn", "prn,zpl"},
      {",,; ;, ", ""},
      {"", ""},
      {"zpl\tepl", "zpl\tepl"},  // a tab does not separate
      {"zpl\r\nepl\rdpl\nipl", "zpl,epl,dpl,ipl"},
      {",;zpl,, ;epl;", "zpl,epl"},
      {"* . *. .* ", "*"},
      {"* . *.", ""},
      {"epl,zpl,EPL", "epl,zpl"},
      {"ÄPL,äpl,Äpl", "Äpl,äpl"},
      {"a\"b", "\"a\"\"b\""},
      {"\"\"\"", "\"\"\"\"\"\"\"\""},
      {"x\"", "\"x\"\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeExtensionList(c.input), c.result) << "[" << c.input << "]";
  EXPECT_EQ(NormalizeExtensionList(kDefaultExtensionList), kDefaultExtensionList);
}

TEST(NormalizeExtensionList, AStoredListNormalisesToItself) {
  // A normalised list is stored and later normalised again (the window shows it, --register reads
  // it back): quoted extensions must come back unquoted, not quoted once more.
  const char* inputs[] = {"a\"b", "a\"b,zpl", "\"\"\"", "x\", \"y", "\"zpl\",ZPL", "q\"\"\"q"};
  for (const char* input : inputs) {
    const std::string once = NormalizeExtensionList(input);
    EXPECT_EQ(NormalizeExtensionList(once), once) << "[" << input << "]";
    EXPECT_EQ(NormalizedExtensions(once), NormalizedExtensions(input)) << "[" << input << "]";
  }
  // Exactly the quoted form is read as quoted; anything else with quotes is an extension as typed.
  EXPECT_EQ(NormalizedExtensions("\"zpl\""), std::vector<std::string>{"zpl"});
  EXPECT_EQ(NormalizedExtensions("\"a\"b\""), std::vector<std::string>{"\"a\"b\""});
  EXPECT_EQ(NormalizedExtensions("\"a"), std::vector<std::string>{"\"a"});
  EXPECT_EQ(NormalizedExtensions("\""), std::vector<std::string>{"\""});
}

TEST(JoinExtensionList, QuotesOnlyExtensionsWithADoubleQuote) {
  EXPECT_EQ(JoinExtensionList({}), "");
  EXPECT_EQ(JoinExtensionList({"zpl", "a\"b", "x y"}), "zpl,\"a\"\"b\",x y");
  EXPECT_EQ(JoinExtensionList({"", "zpl"}), ",zpl");
}

}  // namespace
}  // namespace vantrelo
