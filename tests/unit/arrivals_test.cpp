// The order in which a hot folder prints: the order files arrived in, files that arrived together
// in name order, and each file once however often it is seen.
#include "watch/arrivals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/text.h"

namespace vantrelo {
namespace {

std::vector<std::string> Names(const TArrivals& arrivals) {
  std::vector<std::string> names;
  for (const auto& [place, entry] : arrivals.Queue()) names.push_back(entry.name);
  return names;
}

TArrivals Make() {
  return TArrivals([](std::string_view name) { return AsciiUpper(name); });
}

TEST(HotFolderOrder, NameOrderReadsDigitsAsNumbersAndIgnoresCase) {
  std::vector<std::string> names = {"label-10.zpl", "Label-9.zpl", "label-2.zpl", "b.zpl", "A.zpl",
                                    "label-02.zpl", "label-1.zpl", "a.zpl",      "a1",    "a",
                                    "a 1",          "label-2.prn"};
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NameOrderLess(a, b); });
  EXPECT_EQ(names, (std::vector<std::string>{"a", "a 1", "A.zpl", "a.zpl", "a1", "b.zpl", "label-1.zpl",
                                             "label-2.prn", "label-02.zpl", "label-2.zpl", "Label-9.zpl",
                                             "label-10.zpl"}));
  // A strict order: nothing is before itself, and equal-looking names still have one order.
  EXPECT_FALSE(NameOrderLess("a.zpl", "a.zpl"));
  EXPECT_NE(NameOrderLess("label-02.zpl", "label-2.zpl"), NameOrderLess("label-2.zpl", "label-02.zpl"));
  EXPECT_TRUE(NameOrderLess("x99999999999999999999999", "x100000000000000000000000"));
}

TEST(HotFolderOrder, FilesSeenArrivingKeepTheirOrderAndJoinOnce) {
  TArrivals arrivals = Make();
  EXPECT_TRUE(arrivals.Arrived("c.zpl"));
  EXPECT_TRUE(arrivals.Arrived("a.zpl"));
  EXPECT_FALSE(arrivals.Arrived("C.ZPL"));  // the same file to Windows
  EXPECT_TRUE(arrivals.Arrived("b.zpl"));
  EXPECT_EQ(Names(arrivals), (std::vector<std::string>{"c.zpl", "a.zpl", "b.zpl"}));
}

TEST(HotFolderOrder, ALookAddsWhatArrivedTogetherInNameOrderAndDropsWhatLeft) {
  TArrivals arrivals = Make();
  arrivals.Found({"label-10.zpl", "label-9.zpl", "label-1.zpl"});  // the files there at start
  EXPECT_EQ(Names(arrivals), (std::vector<std::string>{"label-1.zpl", "label-9.zpl", "label-10.zpl"}));
  arrivals.Arrived("z.zpl");
  // A later look: label-9 was taken by someone else, two arrived unseen (a lost notification).
  arrivals.Found({"y.zpl", "LABEL-10.ZPL", "x.zpl", "z.zpl", "label-1.zpl"});
  EXPECT_EQ(Names(arrivals), (std::vector<std::string>{"label-1.zpl", "label-10.zpl", "z.zpl", "x.zpl", "y.zpl"}));
  arrivals.Found({});
  EXPECT_TRUE(arrivals.Queue().empty());
  EXPECT_EQ(arrivals.Find("z.zpl"), nullptr);
}

TEST(HotFolderOrder, AFileTakenAndBackKeepsItsPlaceUnderItsNewName) {
  TArrivals arrivals = Make();
  arrivals.Found({"a.zpl", "b.zpl"});
  const std::uint64_t first = arrivals.Queue().begin()->first;
  arrivals.Rename(first, "a (2).zpl");  // put back under a free name while a new a.zpl came
  EXPECT_TRUE(arrivals.Arrived("a.zpl"));
  EXPECT_FALSE(arrivals.Arrived("A (2).zpl"));
  EXPECT_EQ(Names(arrivals), (std::vector<std::string>{"a (2).zpl", "b.zpl", "a.zpl"}));
  arrivals.Forget(first);
  EXPECT_EQ(arrivals.Find("a (2).zpl"), nullptr);
  EXPECT_TRUE(arrivals.Arrived("a (2).zpl"));  // a file of that name arriving later joins the end
  EXPECT_EQ(Names(arrivals), (std::vector<std::string>{"b.zpl", "a.zpl", "a (2).zpl"}));
}

}  // namespace
}  // namespace vantrelo
