// The hot folder's Windows side on real files: a claim waits for a writer and for another
// watcher's claim, and prints what it holds; nothing is replaced when a file is put aside, and a
// name of any length finds a free one; files left in Printing\ are recovered only when nobody
// holds them, and a watcher killed at any step of putting a file aside or of the recovery leaves
// every file where its outcome says, each in Failed\ with its reason; lost notifications ask for
// a look at the whole folder, and a stop reaches only the watchers that run when it is given.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <tuple>
#include <utility>

#include "base/handles_win32.h"
#include "base/text_win32.h"
#include "file_helpers.h"
#include "temp_folder.h"
#include "fake_spooler.h"
#include "printing/printer.h"
#include "watch/claim_win32.h"
#include "watch/claimed_print_win32.h"
#include "watch/folder_files_win32.h"
#include "watch/folder_notifications_win32.h"
#include "watch/hot_folder.h"
#include "watch/put_aside_win32.h"
#include "watch/watcher_names.h"
#include "watch/watcher_slot_win32.h"

namespace vantrelo {
namespace {

TFileHandle Open(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING) {
  return TFileHandle(CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition, 0, nullptr));
}

class HotFolderFiles : public ::testing::Test {
 protected:
  TTempFolder temp;
  TWatchFolders folders{FullFolderPath(temp.Path())};

  std::vector<std::string> In(const std::string& folder) { return Entries(fs::path(Wide(folder))); }
};

// What a claim came to, in a word (or the error's text).
std::string Claimed(const TWatchFolders& folders, const std::string& name, TClaimedFile& file) {
  const TResult<TClaim> claim = ClaimFile(folders, name, file);
  if (!claim) return claim.Error().text;
  switch (claim.Value()) {
    case TClaim::Taken:
      return "taken";
    case TClaim::Busy:
      return "busy";
    case TClaim::Gone:
      return "gone";
  }
  return "?";
}

TEST_F(HotFolderFiles, AClaimWaitsForAWriterAndForAnotherWatchersClaim) {
  const std::string path = temp.Write("label.zpl", "^XA^XZ");
  TClaimedFile file;
  {
    TFileHandle writer = Open(path, GENERIC_WRITE, FILE_SHARE_READ);  // still writing it
    ASSERT_TRUE(writer);
    EXPECT_EQ(Claimed(folders, "label.zpl", file), "busy");
  }
  {
    // Another watcher holds it and has its claim's lock: it is about to move it.
    TFileHandle other = Open(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE);
    OVERLAPPED at{};
    at.OffsetHigh = 0x40000000;
    ASSERT_TRUE(LockFileEx(other.Get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
    EXPECT_EQ(Claimed(folders, "label.zpl", file), "busy");
  }
  ASSERT_EQ(Claimed(folders, "label.zpl", file), "taken");
  EXPECT_EQ(file.path, JoinPath(folders.printing, "label.zpl"));
  EXPECT_EQ(In(folders.printing), std::vector<std::string>{"label.zpl"});
  // Held: others may read it (the print does), nobody may write it, the lock stays with it.
  EXPECT_TRUE(Open(file.path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE));
  EXPECT_FALSE(Open(file.path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE));
  EXPECT_EQ(Claimed(folders, "label.zpl", file), "gone");
}

TEST_F(HotFolderFiles, APrintReadsWhatTheClaimHoldsWhileAnotherProgramHoldsItWithEverySharing) {
  const std::string bytes(300000, 'z');  // more than one piece
  const std::string path = temp.Write("label.zpl", bytes);
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Label1")};
  TWinPrinter printer{spooler};
  // A program that shares everything but holds the file for writing: the claim waits for it.
  TFileHandle writer = Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_TRUE(writer);
  TClaimedFile file;
  EXPECT_EQ(Claimed(folders, "label.zpl", file), "busy");
  writer.Reset();
  // One that holds it for reading and deleting with every sharing (a rename in progress) while it
  // is claimed and printed: the print does not open it again, so nothing stands in its way.
  TFileHandle holder = Open(path, GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_TRUE(holder);
  ASSERT_EQ(Claimed(folders, "label.zpl", file), "taken");
  TPrintProgress progress;
  std::uint64_t read = 0;
  PrintClaimedFile(printer, file, TPrintTarget::Installed("Label1"), {nullptr, &progress}, read);
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_TRUE(spooler.Documents[0].Ended);
  EXPECT_EQ(spooler.Documents[0].Bytes, bytes);
  EXPECT_EQ((std::pair{progress.sent.load(), read}), (std::pair{bytes.size(), bytes.size()}));
  const TResult<std::string> given = PutAsidePrinted(folders, file);
  ASSERT_TRUE(given) << given.Error().text;
  EXPECT_EQ(In(folders.printed), std::vector<std::string>{"label.zpl"});

  // An empty file fails before any printer is touched.
  temp.Write("empty.zpl", "");
  ASSERT_EQ(Claimed(folders, "empty.zpl", file), "taken");
  progress.failure = TPrintFailure::None;
  EXPECT_THROW(PrintClaimedFile(printer, file, TPrintTarget::Installed("Label1"), {nullptr, &progress}, read),
               std::runtime_error);
  EXPECT_EQ(progress.failure.load(), TPrintFailure::File);
  EXPECT_EQ(spooler.Documents.size(), 1u);
}

TEST_F(HotFolderFiles, ANameOfAnyLengthFindsAFreeOneAndItsNote) {
  const std::string stem(251, 'n');
  const std::string name = stem + ".zpl";  // 255 characters: no room for " (2)" nor for ".txt"
  for (int round = 0; round < 2; ++round) {
    temp.Write(name, "^XA^XZ");
    TClaimedFile file;
    ASSERT_EQ(Claimed(folders, name, file), "taken");
    const TResult<std::string> given = PutAsidePrinted(folders, file);
    ASSERT_TRUE(given) << given.Error().text;
    EXPECT_EQ(given.Value(), round == 0 ? name : stem.substr(0, 247) + " (2).zpl");
  }
  EXPECT_EQ(In(folders.printed).size(), 2u);
  // In Failed\ the file's name leaves room for its note's: "<name>.txt" fits too.
  for (int round = 0; round < 2; ++round) {
    temp.Write(name, "");
    TClaimedFile file;
    ASSERT_EQ(Claimed(folders, name, file), "taken");
    const TResult<std::string> given = PutAsideFailed(folders, file, "Could not print it. Error: The file is empty.");
    ASSERT_TRUE(given) << given.Error().text;
    EXPECT_EQ(given.Value(), round == 0 ? stem.substr(0, 247) + ".zpl" : stem.substr(0, 243) + " (2).zpl");
    EXPECT_EQ(ReadBytes(Wide(JoinPath(folders.failed, given.Value() + ".txt"))),
              "Could not print it. Error: The file is empty.\r\n");
  }
  EXPECT_EQ(In(folders.failed).size(), 4u);
  EXPECT_EQ(In(folders.printing), std::vector<std::string>{});
}

TEST_F(HotFolderFiles, NothingIsReplacedWhereAFileIsPutAside) {
  fs::create_directories(Wide(folders.printed));
  fs::create_directories(Wide(folders.failed));
  WriteBytes(Wide(JoinPath(folders.printed, "label.zpl")), "older");
  WriteBytes(Wide(JoinPath(folders.failed, "label.zpl.txt")), "an older message");
  for (const bool failed : {false, true}) {
    temp.Write("label.zpl", "^XA^XZ");
    TClaimedFile file;
    ASSERT_EQ(Claimed(folders, "label.zpl", file), "taken");
    const TResult<std::string> given =
        failed ? PutAsideFailed(folders, file, "Could not print label.zpl to Zebra. Error: why.")
               : PutAsidePrinted(folders, file);
    ASSERT_TRUE(given) << given.Error().text;
    EXPECT_EQ(given.Value(), "label (2).zpl");
    EXPECT_FALSE(file.hold);
  }
  EXPECT_EQ(In(folders.printed), (std::vector<std::string>{"label (2).zpl", "label.zpl"}));
  EXPECT_EQ(ReadBytes(Wide(JoinPath(folders.printed, "label.zpl"))), "older");
  EXPECT_EQ(In(folders.failed), (std::vector<std::string>{"label (2).zpl", "label (2).zpl.txt", "label.zpl.txt"}));
  EXPECT_EQ(ReadBytes(Wide(JoinPath(folders.failed, "label (2).zpl.txt"))),
            "Could not print label.zpl to Zebra. Error: why.\r\n");
  EXPECT_EQ(In(folders.printing), std::vector<std::string>{});

  // A file that waits goes back under its name, or a free one when a new file took it meanwhile.
  temp.Write("next.zpl", "1");
  TClaimedFile file;
  ASSERT_EQ(Claimed(folders, "next.zpl", file), "taken");
  temp.Write("next.zpl", "2");
  const TResult<std::string> given = PutBack(folders, file);
  ASSERT_TRUE(given) << given.Error().text;
  EXPECT_EQ(given.Value(), "next (2).zpl");
  EXPECT_EQ(ReadBytes(Wide(temp.Path("next (2).zpl"))), "1");
  EXPECT_EQ(ReadBytes(Wide(temp.Path("next.zpl"))), "2");
}

TEST_F(HotFolderFiles, OnlyFilesThatNobodyHoldsAreRecoveredFromPrinting) {
  fs::create_directories(Wide(folders.printing));
  WriteBytes(Wide(JoinPath(folders.printing, "left.zpl")), "left");
  WriteBytes(Wide(JoinPath(folders.printing, "printing.zpl")), "printing");
  TFileHandle printer = Open(JoinPath(folders.printing, "printing.zpl"), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_DELETE);  // a watcher that prints it
  std::vector<std::string> reported;
  RecoverPrinting(folders, "stopped while printing", [&](TRecovered& r) {
    reported.push_back(r.name + " -> " + (r.given ? r.given.Value() : r.given.Error().text));
  });
  EXPECT_EQ(reported, std::vector<std::string>{"left.zpl -> left.zpl"});
  EXPECT_EQ(In(folders.printing), std::vector<std::string>{"printing.zpl"});
  EXPECT_EQ(In(folders.failed), (std::vector<std::string>{"left.zpl", "left.zpl.txt"}));
  EXPECT_EQ(ReadBytes(Wide(JoinPath(folders.failed, "left.zpl.txt"))), "stopped while printing\r\n");
}

TEST_F(HotFolderFiles, MoreChangesThanANotificationHoldsAskForALook) {
  TFolderNotifications notes;
  ASSERT_TRUE(notes.Start(folders.folder));
  temp.Write("first.zpl", "1");
  ASSERT_EQ(WaitForSingleObject(notes.Event(), 5000), WAIT_OBJECT_0);
  TFolderNotifications::TChanges changes = notes.Take();
  EXPECT_FALSE(changes.lookAgain);
  ASSERT_FALSE(changes.names.empty());
  EXPECT_EQ(changes.names.front(), "first.zpl");
  // 64 KB hold about 1600 changes of names this long.
  for (int i = 0; i < 4000; ++i) temp.Write("burst-" + std::to_string(i) + ".zpl", "x");
  bool lookAgain = false;
  for (int i = 0; i < 100 && !lookAgain; ++i) {
    if (WaitForSingleObject(notes.Event(), 5000) != WAIT_OBJECT_0) break;
    lookAgain = notes.Take().lookAgain;
  }
  EXPECT_TRUE(lookAgain);
  EXPECT_TRUE(notes.Active());  // and the notifications go on
}

// A watcher on a thread of its own (a slot's presence belongs to the thread that took it): it
// takes a slot, says so, and ends when its stop event is set or `release` is.
class TTestWatcher {
 public:
  TTestWatcher(const std::string& key) : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    TObjectHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    thread_ = std::thread([this, key, r = ready.Get()] {
      TWatcherSlot slot(key);
      stoppedAtOnce = slot.Taken() && WaitForSingleObject(slot.StopEvent(), 0) == WAIT_OBJECT_0;
      SetEvent(r);
      HANDLE waits[2] = {slot.StopEvent(), release_.Get()};
      stopped = WaitForMultipleObjects(2, waits, FALSE, 10000) == WAIT_OBJECT_0;
    });
    WaitForSingleObject(ready.Get(), 10000);
  }
  ~TTestWatcher() { End(); }
  void End() {
    SetEvent(release_.Get());
    if (thread_.joinable()) thread_.join();
  }
  bool stopped = false, stoppedAtOnce = false;

 private:
  TObjectHandle release_;
  std::thread thread_;
};

TEST(HotFolderWatchers, AStopReachesOnlyTheWatchersRunningWhenItIsGiven) {
  const std::string folder = "C:\\Hot Folder Test " + std::to_string(GetTickCount64());
  const std::string key = WatchedFolderKey(folder);
  EXPECT_EQ(WatchedFolderKey("c:\\hot folder test " + folder.substr(19) + "\\"), key);
  EXPECT_EQ(StopWatchers(key, 0).asked, 0);
  {
    TTestWatcher one(key), two(key);
    const TUnwatchResult result = StopWatchers(key, 10000);
    EXPECT_EQ((std::pair{result.asked, result.stopped}), (std::pair{2, 2}));
    one.End();
    two.End();
    EXPECT_TRUE(one.stopped && two.stopped);
  }
  // A stop given as a watcher ends, by an --unwatch that still holds that watcher's stop event:
  // the next watcher in the same slot is not stopped by it.
  TObjectHandle lingering;
  {
    TTestWatcher gone(key);
    lingering.Reset(OpenEventW(EVENT_MODIFY_STATE, FALSE, Wide(WatcherStopName(key, 0)).c_str()));
    ASSERT_TRUE(lingering);
  }
  SetEvent(lingering.Get());
  TTestWatcher next(key);
  EXPECT_FALSE(next.stoppedAtOnce);
  EXPECT_EQ(StopWatchers(key, 10000).stopped, 1);
  next.End();
  EXPECT_TRUE(next.stopped);
}

// A watcher started with other rights (an administrator's console) made objects this process may
// not open: Wine keeps no such rights, so the refusals come through the seam, on top of a real
// watcher's names. A refused watcher is counted, never asked, and a name not there is no watcher.
TEST(HotFolderWatchers, AWatcherOfOtherRightsIsCountedAsOneThatMayNotBeStopped) {
  const std::string folder = "C:\\Hot Folder Rights " + std::to_string(GetTickCount64());
  const std::string key = WatchedFolderKey(folder);
  const TWatcherOpening& system = SystemWatcherOpening();
  // What is there is refused; what is not there stays not found.
  const auto refusing = [](const std::function<HANDLE(const std::string&)>& open) {
    return [open](const std::string& name) -> HANDLE {
      const HANDLE h = open(name);
      if (!h) return nullptr;
      CloseHandle(h);
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    };
  };
  const struct {
    const char* what;
    TWatcherOpening opening;
  } cases[] = {
      {"presence refused", {refusing(system.presence), system.stop}},
      {"stop event refused", {system.presence, refusing(system.stop)}},
  };
  TTestWatcher watcher(key);
  for (const auto& c : cases) {
    const TUnwatchResult result = StopWatchers(key, 0, c.opening);
    EXPECT_EQ((std::tuple{result.asked, result.stopped, result.refused}), (std::tuple{0, 0, 1})) << c.what;
    EXPECT_FALSE(watcher.stopped) << c.what;
  }
  EXPECT_TRUE(UnwatchFolder(folder + "\\nothing here"));  // no watcher: no refusal either
  EXPECT_EQ(StopWatchers(key, 10000).stopped, 1);
  watcher.End();
  EXPECT_TRUE(watcher.stopped);
}

}  // namespace
}  // namespace vantrelo
