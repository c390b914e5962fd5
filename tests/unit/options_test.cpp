/*
 * Checks how a command line becomes words and how options are then looked up in them. TArguments
 * is built either from a ready list, as the lookup tests do through Make, or from a module path
 * and a raw line that SplitCommandLine's rules cut up. Two lookups with different rules are
 * covered: OptionGiven with OptionValue, which take a letter and a long name, and GetLongOption,
 * which takes a long name alone. Their tables must be kept apart, because the same arguments can
 * give different answers.
 */
#include "base/options.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vantrelo {
namespace {

// Splits "a b c" on blanks into arguments 1..N after a fixed argument 0.
TArguments Make(std::vector<std::string> rest) {
  // Lookups begin at argument 1, so a program path takes place 0. rest is passed by value, and the
  // insertion leaves the caller's row alone.
  rest.insert(rest.begin(), "C:\\Tools\\vantrelo.exe");
  return TArguments::FromList(rest);
}

struct GivenCase {
  std::vector<std::string> args;
  char letter;
  // nullptr when the row has no long name to try; the test passes it on as an empty string.
  const char* longName;
  bool given;
  const char* value;
};

TEST(OptionLookup, OptionGivenAndValueFollowTheApplicationRules) {
  // -f takes the next argument as its value unless that begins with a dash: in -f -p Office, f has
  // none. With two dashes the value must follow an equals sign, so --f a.zpl gives none, while
  // -f=a.zpl is no option f at all. Names are case-sensitive, and of two -f the last wins: b.zpl.
  const GivenCase cases[] = {
      {{"-v"}, 'v', "version", true, ""},
      {{"--version"}, 'v', "version", true, ""},
      {{"-version"}, 'v', "version", true, ""},
      {{"--v"}, 'v', "version", true, ""},
      {{"--version=1"}, 'v', "version", true, "1"},
      {{"-V"}, 'v', "version", false, ""},
      {{"--VERSION"}, 'v', "version", false, ""},
      {{"-vx"}, 'v', "version", false, ""},
      {{"-v=1"}, 'v', "version", false, ""},
      {{"-help"}, 'h', "help", true, ""},
      {{"--h"}, 'h', "help", true, ""},
      {{"-H"}, 'h', "help", false, ""},
      {{"-f", "a.zpl", "-p", "Office"}, 'f', nullptr, true, "a.zpl"},
      {{"-f", "a.zpl", "-p", "Office"}, 'p', nullptr, true, "Office"},
      {{"-f"}, 'f', nullptr, true, ""},
      {{"-f", "-p", "Office"}, 'f', nullptr, true, ""},
      {{"-f", "-p", "Office"}, 'p', nullptr, true, "Office"},
      {{"-p", "-f", "a.zpl"}, 'p', nullptr, true, ""},
      {{"-p", "-f", "a.zpl"}, 'f', nullptr, true, "a.zpl"},
      {{"-f", "a.zpl", "-f", "b.zpl"}, 'f', nullptr, true, "b.zpl"},
      {{"--f=a.zpl"}, 'f', nullptr, true, "a.zpl"},
      {{"--f=a=b"}, 'f', nullptr, true, "a=b"},
      {{"--f", "a.zpl"}, 'f', nullptr, true, ""},
      {{"-f=a.zpl"}, 'f', nullptr, false, ""},
      {{"-fa.zpl"}, 'f', nullptr, false, ""},
      {{"a.zpl", "-p"}, 'p', nullptr, true, ""},
      {{"--"}, 'f', nullptr, false, ""},
      {{"-"}, 'f', nullptr, false, ""},
      {{"-", "x"}, 'x', nullptr, false, ""},
      {{"-f", ""}, 'f', nullptr, true, ""},
      {{"-p", "", "x"}, 'p', nullptr, true, ""},
      {{"a.zpl", "-v"}, 'v', "version", true, ""},
  };
  for (const GivenCase& c : cases) {
    TArguments a = Make(c.args);
    std::string what;
    for (const auto& s : c.args) what += "[" + s + "]";
    const char* ln = c.longName ? c.longName : "";
    EXPECT_EQ(a.OptionGiven(c.letter, ln), c.given) << what << " " << c.letter;
    EXPECT_EQ(a.OptionValue(c.letter, ln), c.value) << what << " " << c.letter;
  }
}

TEST(OptionLookup, LongNameIsTriedOnlyWhenTheLetterIsAbsent) {
  // The letter wins even when the long name stands later.
  TArguments a = Make({"--version=9", "-v", "x"});
  // The letter is found, so its value x is returned and --version=9 is passed over, though it
  // stands first.
  EXPECT_EQ(a.OptionValue('v', "version"), "x");
  EXPECT_EQ(Make({"--version=9"}).OptionValue('v', "version"), "9");
  // Argument 0 is never looked at.
  EXPECT_FALSE(TArguments::FromList({"-v"}).OptionGiven('v', "version"));
}

struct LongCase {
  std::vector<std::string> args;
  const char* name;
  bool found;
  const char* value;
};

TEST(OptionLookup, GetLongOptionFollowsItsOwnRules) {
  // Unlike the lookup by letter, this one ignores the case of the name, requires two dashes, lets
  // the first of two win (A, not B) and takes Office from --set-default Office. The value keeps
  // its case and its blanks.
  const LongCase cases[] = {
      {{"--set-default=Office"}, "set-default", true, "Office"},
      {{"--set-default", "Office"}, "set-default", true, "Office"},
      {{"--SET-DEFAULT=Office"}, "set-default", true, "Office"},
      {{"--Set-Default=OFFICE"}, "set-default", true, "OFFICE"},
      {{"--set-default"}, "set-default", true, ""},
      {{"--set-default="}, "set-default", true, ""},
      {{"--set-default", "--ext=zpl"}, "set-default", true, ""},
      {{"--set-default", "--ext=zpl"}, "ext", true, "zpl"},
      {{"--set-default=A", "--set-default=B"}, "set-default", true, "A"},
      {{"--set-default=a=b"}, "set-default", true, "a=b"},
      {{"-set-default=Office"}, "set-default", false, ""},
      {{"--set-defaults"}, "set-default", false, ""},
      {{"--set-defaults=x"}, "set-default", false, ""},
      {{"--register", "zpl,prn"}, "register", true, "zpl,prn"},
      {{"--register", ""}, "register", true, ""},
      {{"--register", "-f"}, "register", true, ""},
      {{"--unregister"}, "unregister", true, ""},
      {{"--unregister"}, "register", false, ""},
      {{"--EXT=.ZPL"}, "EXT", true, ".ZPL"},
      {{"--set-default= Label1 "}, "set-default", true, " Label1 "},
      {{}, "register", false, ""},
  };
  for (const LongCase& c : cases) {
    TArguments a = Make(c.args);
    // No row expects this text, so a call that leaves value untouched fails, also when the option
    // is not found.
    std::string value = "stale";
    std::string what;
    for (const auto& s : c.args) what += "[" + s + "]";
    EXPECT_EQ(a.GetLongOption(c.name, value), c.found) << what << " " << c.name;
    EXPECT_EQ(value, c.value) << what << " " << c.name;
  }
}

struct SplitCase {
  const char* line;
  std::vector<std::string> words;
};

TEST(CommandLineSplitter, FollowsQuoteAndSeparatorRules) {
  const SplitCase cases[] = {
      {"vantrelo.exe", {"vantrelo.exe"}},
      {"\"C:\\Program Files\\v.exe\" -f \"C:\\My Labels\\a.zpl\" -p \"Label Printer\"",
       {"C:\\Program Files\\v.exe", "-f", "C:\\My Labels\\a.zpl", "-p", "Label Printer"}},
      {"v \"\"", {"v", ""}},
      {"v \"\" x", {"v", "", "x"}},
      {"v a\"\"b", {"v", "ab"}},
      {"v \"a\"\"b c\"", {"v", "ab c"}},
      {"v \"C:\\dir\\\" next", {"v", "C:\\dir\\", "next"}},
      {"v C:\\dir\\\" x\"", {"v", "C:\\dir\\ x"}},
      {"v a\\\\b", {"v", "a\\\\b"}},
      {"  v\t\ta \r\n b  ", {"v", "a", "b"}},
      {"v \x01" "a\x1f" "b", {"v", "a", "b"}},
      {"v \"a\tb\"", {"v", "a\tb"}},
      {"v \"unterminated word", {"v", "unterminated word"}},
      {"v pre\"mid dle\"post", {"v", "premid dlepost"}},
      {"", {}},
      {"   ", {}},
      {"v Ä\xE2\x82\xAC", {"v", "Ä\xE2\x82\xAC"}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
}

TEST(CommandLineSplitter, ArgumentZeroComesFromTheModulePath) {
  // The module path replaces the line's first word, so three words leave two parameters. An index
  // outside 0 to 2 gives an empty string.
  TArguments a("C:\\Tools\\vantrelo.exe", "vantrelo -f \"a b.zpl\"");
  EXPECT_EQ(a.ParamCount(), 2);
  EXPECT_EQ(a.ParamStr(0), "C:\\Tools\\vantrelo.exe");
  EXPECT_EQ(a.ParamStr(2), "a b.zpl");
  EXPECT_EQ(a.ParamStr(3), "");
  EXPECT_EQ(a.ParamStr(-1), "");
  TArguments none("C:\\v.exe", "");
  // A line without words must count as 0, not as -1 for the missing first word.
  EXPECT_EQ(none.ParamCount(), 0);
}

}  // namespace
}  // namespace vantrelo
