#include "printing/printer_list.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace vantrelo {
namespace {

std::vector<std::string> NamesOf(const std::vector<TSpoolerPrinter>& list) {
  std::vector<std::string> names;
  for (const TSpoolerPrinter& p : list) names.push_back(p.Name + (p.Port.empty() ? "" : "@" + p.Port));
  return names;
}

// When the two lists disagree (a printer added or removed between the calls, or level 4 failed),
// every printer of either is shown once, in level 4's order where it has one.
TEST(MergePrinterLists, EachPrinterOnceInTheOrderOfLevelFour) {
  const TSpoolerPrinter a{"A", "USB001", 0}, b{"B", "USB002", 0}, c{"C", "LPT1:", 0};
  const TSpoolerPrinter an{"A", "", 0}, bn{"B", "", 0}, cn{"C", "", 0}, shared{"\\\\s\\P", "", 0x10};
  const struct {
    const char* what;
    std::vector<TSpoolerPrinter> local, names;
    std::vector<std::string> merged;
  } cases[] = {
      {"the same printers", {a, b}, {an, shared, bn}, {"A@USB001", "\\\\s\\P", "B@USB002"}},
      {"level 4 failed", {a, b}, {}, {"A@USB001", "B@USB002"}},
      {"a local printer added after level 4", {a, c, b}, {an, bn}, {"A@USB001", "C@LPT1:", "B@USB002"}},
      {"a local printer added at the end", {a, b, c}, {an, bn}, {"A@USB001", "B@USB002", "C@LPT1:"}},
      {"a local printer removed after level 4", {a}, {an, bn, shared}, {"A@USB001", "B", "\\\\s\\P"}},
      {"another order", {a, b, c}, {cn, an, bn}, {"C@LPT1:", "A@USB001", "B@USB002"}},
      {"no local printers", {}, {shared}, {"\\\\s\\P"}},
  };
  for (const auto& k : cases) EXPECT_EQ(NamesOf(MergePrinterLists(k.local, k.names)), k.merged) << k.what;
}

TEST(RedirectedPort, PortsOfRemoteSessionsAreRecognised) {
  const struct {
    const char* port;
    bool redirected;
  } cases[] = {
      {"TS001", true},       {"ts12", true},          {"  TS7\t", true},  {"TS", false},
      {"TSX1", false},       {"TPV1", true},          {"TPVM:", true},    {"TPVx", false},
      {"PRN3", true},        {"PRN", false},          {"PRNx", false},    {"ICA-Client", true},
      {"ica-x", true},       {"ICA", false},          {"VPRINT", true},   {"vprint_12", true},
      {"ThinPrint1", true},  {"HPRGS5", true},        {"NX1", true},      {"NX-print", true},
      {"NX", false},         {"NXA", false},          {"USB001", false},  {"LPT1:", false},
      {"nul:", false},       {"IP_10.0.0.5", false},  {"", false},        {"\x01 TS9 \x01", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsRedirectedPort(c.port), c.redirected) << "port [" << c.port << "]";
}

TEST(SessionNumberInName, DigitsAfterABlankBeforeTheFinalParenthesis) {
  const struct {
    const char* name;
    std::optional<std::uint64_t> number;
  } cases[] = {
      {"Zebra (redirected 3)", 3},
      {"Zebra (from PC-7) in session 12)", 12},  // the "(" may stand anywhere
      {"( 3)", 3},
      {"Zebra (3)", std::nullopt},       // no blank right before the digits
      {"Zebra 3)", std::nullopt},        // no "("
      {"Zebra (redirected 3) ", std::nullopt},
      {"Zebra (redirected )", std::nullopt},
      {"Zebra (redirected x3)", std::nullopt},
      {"3)", std::nullopt},
      {" 3)", std::nullopt},
      {"", std::nullopt},
      {"Zebra (session 007)", 7},
      {"Zebra (session 4294967295)", 4294967295u},
      // Too large for any session: capped, so it still differs from ours.
      {"Zebra (session 99999999999999999999999)", 0x1'0000'0000ull},
  };
  for (const auto& c : cases) EXPECT_EQ(SessionNumberInName(c.name), c.number) << c.name;
}

TEST(OtherSession, OnlyRedirectedPrintersNamedForAnotherKnownSessionAreOthers) {
  const TSpoolerPrinter redirected{"Zebra (redirected 3)", "TS001", 0};
  const TSpoolerPrinter byAttribute{"Zebra (redirected 3)", "USB001", kPrinterAttributeTs};
  const TSpoolerPrinter local{"Zebra (redirected 3)", "USB001", 0};
  const TSpoolerPrinter unnumbered{"Zebra", "TS001", 0};
  EXPECT_FALSE(BelongsToOtherSession(redirected, 3));
  EXPECT_TRUE(BelongsToOtherSession(redirected, 2));
  EXPECT_TRUE(BelongsToOtherSession(byAttribute, 2));
  EXPECT_FALSE(BelongsToOtherSession(local, 2));
  EXPECT_FALSE(BelongsToOtherSession(unnumbered, 2));
  EXPECT_FALSE(BelongsToOtherSession(redirected, std::nullopt));
}

std::vector<std::string> Names(const std::vector<TSpoolerPrinter>& list) {
  std::vector<std::string> names;
  for (const auto& p : list) names.push_back(p.Name);
  return names;
}

TEST(OrderPrinterList, DefaultFirstOthersInOrderOtherSessionsOut) {
  const TSameName same = [](std::string_view a, std::string_view b) { return SameTextAscii(a, b); };
  const std::vector<TSpoolerPrinter> reported = {
      {"Office", "USB001", 0},
      {"Zebra (redirected 4)", "TS004", 0},
      {"Label1", "USB002", 0},
      {"Archive", "LPT1:", 0},
  };
  EXPECT_EQ(Names(OrderPrinterList(reported, "label1", 1, same)), (std::vector<std::string>{"Label1", "Office", "Archive"}));
  EXPECT_EQ(Names(OrderPrinterList(reported, "", 4, same)),
            (std::vector<std::string>{"Office", "Zebra (redirected 4)", "Label1", "Archive"}));
  // A default that is not reported changes nothing.
  EXPECT_EQ(Names(OrderPrinterList(reported, "Gone", 1, same)), (std::vector<std::string>{"Office", "Label1", "Archive"}));
  EXPECT_TRUE(OrderPrinterList({}, "Office", 1, same).empty());
  // The default is found by the spooler's rule for names, whatever it is.
  const TSameName exact = [](std::string_view a, std::string_view b) { return a == b; };
  EXPECT_EQ(Names(OrderPrinterList(reported, "label1", 1, exact)), (std::vector<std::string>{"Office", "Label1", "Archive"}));
}

}  // namespace
}  // namespace vantrelo
