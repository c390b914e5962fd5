// A watcher killed at each step of putting a file aside, and a next start killed at each step of
// its recovery: afterwards every file is where its outcome says (a file that printed whole is in
// Printed\, never in Failed\ as "may have printed in part"), each file in Failed\ has its note
// with its reason, and none of the hot folder's records is left. A kill is a throw from the step:
// the claim's handle is then closed, as the system closes those of a process it ends.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "base/paths.h"
#include "file_helpers.h"
#include "temp_folder.h"
#include "watch/claim_win32.h"
#include "watch/put_aside_win32.h"

namespace vantrelo {
namespace {

struct TKilled {};

class TKillingSystem : public TFolderSystem {
 public:
  std::optional<TAsideStep> killAt;
  void Passed(TAsideStep step) override {
    if (killAt != step) return;
    killAt.reset();
    throw TKilled{};
  }
};

constexpr char kFailedNote[] = "Could not print label.zpl to Zebra. Error: The printer is out of paper.";
constexpr char kInterrupted[] = "Vantrelo stopped while this file was being printed; it may have printed in part.";

enum class TOutcome { Interrupted, Failed, Printed };

struct TKillCase {
  const char* what;
  TOutcome outcome;                        // how the print ended before the kill
  bool printedInTheWay;                    // a file takes Printed\'s place until the next start
  std::optional<TAsideStep> killAside;     // where the watcher dies while putting the file aside
  std::optional<TAsideStep> killRecovery;  // where the next start dies while recovering it
  const char* endsIn;                      // "Printed" or "Failed"
  const char* note;                        // its note there
};

const TKillCase kCases[] = {
    {"killed while printing", TOutcome::Interrupted, false, {}, {}, "Failed", kInterrupted},
    {"failed, killed after its record", TOutcome::Failed, false, TAsideStep::RecordWritten, {}, "Failed", kFailedNote},
    {"failed, killed after its move", TOutcome::Failed, false, TAsideStep::Moved, {}, "Failed", kFailedNote},
    {"failed, killed after its note", TOutcome::Failed, false, TAsideStep::NoteWritten, {}, "Failed", kFailedNote},
    {"printed, not moved, stopped", TOutcome::Printed, true, {}, {}, "Printed", nullptr},
    {"printed, not moved, killed after its record", TOutcome::Printed, true, TAsideStep::RecordWritten, {}, "Printed",
     nullptr},
    {"killed while printing; recovery killed after the record", TOutcome::Interrupted, false, {},
     TAsideStep::RecordWritten, "Failed", kInterrupted},
    {"killed while printing; recovery killed after the move", TOutcome::Interrupted, false, {}, TAsideStep::Moved,
     "Failed", kInterrupted},
    {"killed while printing; recovery killed after the note", TOutcome::Interrupted, false, {},
     TAsideStep::NoteWritten, "Failed", kInterrupted},
    {"failed, killed after its record; recovery killed after the move", TOutcome::Failed, false,
     TAsideStep::RecordWritten, TAsideStep::Moved, "Failed", kFailedNote},
    {"printed, not moved; recovery killed after the move", TOutcome::Printed, true, TAsideStep::RecordWritten,
     TAsideStep::Moved, "Printed", nullptr},
};

TEST(HotFolderKills, EveryFileEndsWhereItsOutcomeSaysWithItsReason) {
  for (const TKillCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TTempFolder temp;
    const TWatchFolders folders(FullFolderPath(temp.Path()));
    temp.Write("label.zpl", "^XA^XZ");
    if (c.printedInTheWay) temp.Write("Printed", "in the way");
    TKillingSystem system;
    {
      TClaimedFile file;
      const TResult<TClaim> claim = ClaimFile(folders, "label.zpl", file, system);
      ASSERT_TRUE(claim && claim.Value() == TClaim::Taken);
      system.killAt = c.killAside;
      try {
        if (c.outcome == TOutcome::Printed) {
          const TResult<std::string> given = PutAsidePrinted(folders, file, system);
          EXPECT_FALSE(given);  // Printed\ cannot be made
          EXPECT_TRUE(file.recorded);
        } else if (c.outcome == TOutcome::Failed) {
          (void)PutAsideFailed(folders, file, kFailedNote, system);
        }
      } catch (const TKilled&) {
      }
    }  // the watcher is gone, and with it its handle on the file
    if (c.printedInTheWay) DeleteFileW(Wide(temp.Path("Printed")).c_str());
    int recovered = 0;
    const auto report = [&](TRecovered& r) {
      ++recovered;
      EXPECT_TRUE(r.given) << r.given.Error().text;
    };
    system.killAt = c.killRecovery;
    try {
      RecoverPrinting(folders, kInterrupted, report, system);
    } catch (const TKilled&) {
    }
    system.killAt.reset();
    RecoverPrinting(folders, kInterrupted, report, system);
    EXPECT_LE(recovered, 2);

    EXPECT_EQ(Entries(Wide(folders.printing)), std::vector<std::string>{});  // no file, no record
    const std::vector<std::string> printed = Entries(Wide(folders.printed));
    const std::vector<std::string> failed = Entries(Wide(folders.failed));
    if (std::string(c.endsIn) == "Printed") {
      EXPECT_EQ(printed, std::vector<std::string>{"label.zpl"});
      EXPECT_EQ(failed, std::vector<std::string>{});
      EXPECT_EQ(ReadBytes(Wide(JoinPath(folders.printed, "label.zpl"))), "^XA^XZ");
    } else {
      EXPECT_EQ(printed, std::vector<std::string>{});
      EXPECT_EQ(failed, (std::vector<std::string>{"label.zpl", "label.zpl.txt"}));
      EXPECT_EQ(ReadBytes(Wide(JoinPath(folders.failed, "label.zpl.txt"))), std::string(c.note) + "\r\n");
    }
  }
}

TEST(HotFolderKills, ARecordSpeaksOnlyForTheFileItWasWrittenFor) {
  // A watcher recorded that label.zpl printed, could not move it, and was killed; meanwhile the
  // file was taken away by hand and a new label.zpl was left in Printing\ by another watcher's
  // crash: the record is not the new file's.
  TTempFolder temp;
  const TWatchFolders folders(FullFolderPath(temp.Path()));
  temp.Write("label.zpl", "old");
  temp.Write("Printed", "in the way");
  {
    TClaimedFile file;
    ASSERT_EQ(ClaimFile(folders, "label.zpl", file).Value(), TClaim::Taken);
    ASSERT_FALSE(PutAsidePrinted(folders, file));
  }
  DeleteFileW(Wide(temp.Path("Printed")).c_str());
  const std::string left = JoinPath(folders.printing, "label.zpl");
  ASSERT_TRUE(MoveFileW(Wide(left).c_str(), Wide(temp.Path("taken away.zpl")).c_str()));
  WriteBytes(Wide(left), "new");
  std::vector<TRecovered::TWas> was;
  RecoverPrinting(folders, kInterrupted, [&](TRecovered& r) { was.push_back(r.was); });
  EXPECT_EQ(was, std::vector<TRecovered::TWas>{TRecovered::TWas::Interrupted});
  EXPECT_EQ(Entries(Wide(folders.failed)), (std::vector<std::string>{"label.zpl", "label.zpl.txt"}));
  EXPECT_EQ(Entries(Wide(folders.printing)), std::vector<std::string>{});
}

}  // namespace
}  // namespace vantrelo
