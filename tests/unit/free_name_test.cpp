// Names in Printing\, Printed\ and Failed\: a name already taken gets a number before its
// extension, nothing is replaced, and a folder full of one name is searched in few looks.
#include "watch/free_name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/object_names.h"
#include "watch/watcher_names.h"

namespace vantrelo {
namespace {

TEST(HotFolderNames, ANumberGoesBeforeTheExtension) {
  EXPECT_EQ(NumberedName("label.zpl", 1), "label.zpl");
  EXPECT_EQ(NumberedName("label.zpl", 2), "label (2).zpl");
  EXPECT_EQ(NumberedName("a.b.prn", 12), "a.b (12).prn");
  EXPECT_EQ(NumberedName("README", 3), "README (3)");
  EXPECT_EQ(NumberedName("ラベル.zpl", 2), "ラベル (2).zpl");
}

TEST(HotFolderNames, ATakenNameGetsTheNextFreeNumberInFewLooks) {
  std::set<std::string> taken;
  int looks = 0;
  auto isTaken = [&](const std::string& name) {
    ++looks;
    return taken.contains(name);
  };
  EXPECT_EQ(FreeName("label.zpl", isTaken), "label.zpl");
  taken.insert("label.zpl");
  EXPECT_EQ(FreeName("label.zpl", isTaken), "label (2).zpl");
  taken.insert("label (2).zpl");
  EXPECT_EQ(FreeName("label.zpl", isTaken), "label (3).zpl");

  // A shop that sends label.zpl every time: after 5000 of them the next is found in a few dozen looks.
  for (int n = 3; n <= 5000; ++n) taken.insert(NumberedName("label.zpl", n));
  looks = 0;
  EXPECT_EQ(FreeName("label.zpl", isTaken), "label (5001).zpl");
  EXPECT_LE(looks, 30);

  // Numbers removed by hand leave gaps: any name given is free.
  taken.erase("label (2).zpl");
  taken.erase("label (4000).zpl");
  const std::string name = FreeName("label.zpl", isTaken);
  EXPECT_FALSE(taken.contains(name)) << name;
}

TEST(HotFolderNames, ALongNameIsShortenedInItsStemAndKeepsItsExtension) {
  const std::string a251(251, 'a');
  const std::string pair = "\xF0\x9F\x8F\xB7";  // one character, two UTF-16 code units
  const struct {
    std::string name;
    std::uint64_t n;
    std::size_t max;
    std::string fitted;
  } cases[] = {
      {"label.zpl", 2, 255, "label (2).zpl"},
      {a251 + ".zpl", 1, 255, a251 + ".zpl"},
      {a251 + ".zpl", 2, 255, std::string(247, 'a') + " (2).zpl"},
      {a251 + ".zpl", 1, 251, std::string(247, 'a') + ".zpl"},
      {a251 + ".zpl", 12, 251, std::string(242, 'a') + " (12).zpl"},
      // Never half a character: the pair is dropped whole.
      {std::string(249, 'a') + pair + ".zpl", 1, 254, std::string(249, 'a') + ".zpl"},
      // A name that ends in its cut stem loses the blanks and dots Windows would drop.
      {std::string(200, 'a') + "  " + std::string(53, 'b'), 1, 202, std::string(200, 'a')},
      {"a." + std::string(253, 'x'), 1, 2, "a"},
      // An extension too long to keep goes with the stem.
      {"a." + std::string(253, 'x'), 2, 255, "a." + std::string(249, 'x') + " (2)"},
  };
  for (const auto& c : cases) EXPECT_EQ(FittedName(c.name, c.n, c.max), c.fitted) << c.name.size() << " " << c.n;
  // The free name of a long one that is taken.
  const std::set<std::string> taken = {a251 + ".zpl", std::string(247, 'a') + " (2).zpl"};
  EXPECT_EQ(FreeName(a251 + ".zpl", [&](const std::string& n) { return taken.contains(n); }),
            std::string(247, 'a') + " (3).zpl");
}

TEST(HotFolderNames, FailedNeedsTheNameAndItsMessageFree) {
  // Failed\ holds label.zpl and label.zpl.txt; a file once named label.zpl.txt took "label (2).zpl.txt".
  const std::set<std::string> failed = {"label.zpl", "label.zpl.txt", "label (2).zpl.txt"};
  auto taken = [&](const std::string& name) { return failed.contains(name) || failed.contains(name + ".txt"); };
  EXPECT_EQ(FreeName("label.zpl", taken), "label (3).zpl");
}

TEST(HotFolderNames, EachFolderHasItsOwnKeyAndEachWatcherItsOwnObjects) {
  const std::string key = ObjectKey("C:\\LABELS");
  EXPECT_EQ(key.size(), 16u);
  EXPECT_EQ(key.find('\\'), std::string::npos);
  EXPECT_EQ(ObjectKey("C:\\LABELS"), key);
  EXPECT_NE(ObjectKey("C:\\LABELS2"), key);
  EXPECT_NE(ObjectKey("D:\\LABELS"), key);
  EXPECT_EQ(WatcherPresenceName(key, 3), "Local\\Vantrelo.Watcher." + key + ".3");
  EXPECT_EQ(WatcherStopName(key, 3), "Local\\Vantrelo.Unwatch." + key + ".3");
}

// What --unwatch says, and when it is no success: a watcher of other rights still runs.
TEST(HotFolderNames, UnwatchSaysWhatItStoppedAndWhatItMayNotStop) {
  const std::string refusal =
      "runs that this console may not stop: it was started with other rights (a console run as administrator, "
      "or another user). Stop it from a console like the one that started it.";
  const struct {
    TUnwatchResult found;
    bool ok;
    std::string line;
  } cases[] = {
      {{0, 0, 0}, true, "No watcher of C:\\In runs in this Windows session."},
      {{2, 2, 0}, true, "Stopped 2 watchers of C:\\In."},
      {{1, 0, 0}, true, "Asked 1 watcher of C:\\In to stop; 1 still finishing a print."},
      {{0, 0, 1}, false, "A watcher of C:\\In " + refusal},
      {{1, 1, 1}, false, "Stopped 1 watcher of C:\\In. A watcher of C:\\In " + refusal},
      {{0, 0, 2}, false,
       "2 watchers of C:\\In run that this console may not stop: they were started with other rights (a console "
       "run as administrator, or another user). Stop them from a console like the one that started them."},
  };
  for (const auto& c : cases) {
    const TResult<std::string> line = UnwatchLine("C:\\In", c.found);
    EXPECT_EQ(static_cast<bool>(line), c.ok) << c.line;
    EXPECT_EQ(line ? line.Value() : line.Error().text, c.line);
  }
}

}  // namespace
}  // namespace vantrelo
