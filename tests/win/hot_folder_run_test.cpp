// A whole hot folder in this process, printing to a fake spooler, with the file system behind a
// seam where real disks do what Wine does not show: a notification's short name, a permission
// refusal told from a sharing conflict and said once, a cloud placeholder that cannot be fetched
// (the printer is not contacted; the file waits, then prints). And its stop by cause: the
// console's lets the file being printed finish; the end of the Windows session stops the print at
// its next piece, the file put back when nothing of it was sent, else in Failed\ with its reason.
// With --confirm, a file that cannot be asked about prints as without.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "base/system_error.h"
#include "base/text_win32.h"
#include "file_helpers.h"
#include "printing/confirm.h"
#include "printing/print_pump.h"
#include "printing_fixture.h"
#include "watch/claim_win32.h"
#include "watch/folder_files_win32.h"
#include "watch/hot_folder_win32.h"

namespace vantrelo {
namespace {

constexpr DWORD kCloudProviderNotRunning = 362;  // ERROR_CLOUD_FILE_PROVIDER_NOT_RUNNING

// The name of the file an open handle leads to.
std::string NameOf(HANDLE file) {
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetFinalPathNameByHandleW(file, path, static_cast<DWORD>(std::size(path)), 0);
  return n == 0 || n >= std::size(path) ? std::string() : ExtractFileName(Narrow(std::wstring_view(path, n)));
}

// Windows, but for the files it is told about: those a permission refuses, those whose refusal
// is another program's narrow sharing, and placeholders of files stored online.
class TFakeDisk : public TFolderSystem {
 public:
  std::set<std::string> refused;     // every open is refused (a permission)
  std::set<std::string> narrow;      // an open that does not share writing is refused (a writer)
  std::set<std::string> placeholders;
  std::atomic<bool> offline{true};   // placeholders cannot be fetched
  std::atomic<bool> lifted{false};   // the refusals are lifted
  std::atomic<int> refusedOpens{0};

  HANDLE Open(const std::string& path, DWORD access, DWORD share) override {
    const std::string name = ExtractFileName(path);
    if (!lifted && (refused.contains(name) || (narrow.contains(name) && !(share & FILE_SHARE_WRITE)))) {
      ++refusedOpens;
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    return TFolderSystem::Open(path, access, share);
  }
  TResult<TFileFacts> Describe(HANDLE file) override {
    TResult<TFileFacts> facts = TFolderSystem::Describe(file);
    if (facts && placeholders.contains(NameOf(file))) facts.Value().attributes |= 0x00400000;
    return facts;
  }
  TResult<std::size_t> ReadAt(HANDLE file, std::uint64_t offset, void* buffer, std::size_t count) override {
    if (offline && placeholders.contains(NameOf(file))) return SystemError(kCloudProviderNotRunning);
    return TFolderSystem::ReadAt(file, offset, buffer, count);
  }
};

// What a claim came to, in a word (or the error's text).
std::string Claimed(const TWatchFolders& folders, const std::string& name, TFolderSystem& system) {
  TClaimedFile file;
  const TResult<TClaim> claim = ClaimFile(folders, name, file, system);
  if (!claim) return claim.Error().text;
  return claim.Value() == TClaim::Taken ? "taken" : claim.Value() == TClaim::Busy ? "busy" : "gone";
}

TEST(HotFolderSeams, ARefusalIsToldFromAWriterAndAPlaceholderIsFetchedBeforeTheMove) {
  TTempFolder temp;
  const TWatchFolders folders(FullFolderPath(temp.Path()));
  TFakeDisk disk;
  disk.refused = {"denied.zpl"};
  disk.narrow = {"written.zpl"};
  disk.placeholders = {"cloud.zpl"};
  for (const char* name : {"denied.zpl", "written.zpl", "cloud.zpl"}) temp.Write(name, "^XA^XZ");
  EXPECT_EQ(Claimed(folders, "denied.zpl", disk),
            "Windows refuses to let it be read (a permission of the file or the folder): " +
                SystemErrorText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Claimed(folders, "written.zpl", disk), "busy");
  EXPECT_EQ(Claimed(folders, "cloud.zpl", disk),
            "it is stored online only and could not be fetched: " + SystemErrorText(kCloudProviderNotRunning));
  EXPECT_EQ(Entries(Wide(temp.Path())), (std::vector<std::string>{"cloud.zpl", "denied.zpl", "written.zpl"}));
  disk.offline = false;
  EXPECT_EQ(Claimed(folders, "cloud.zpl", disk), "taken");
}

TEST(HotFolderSeams, ANotifiedShortNameIsReadUnderItsLongName) {
  TTempFolder temp;
  const std::string folder = FullFolderPath(temp.Path());
  for (const char* name : {"a label for the dock.zpl", "label from the shop.part", "~label of an editor.zpl"}) {
    SCOPED_TRACE(name);
    const std::string path = temp.Write(name, "^XA^XZ");
    wchar_t shortPath[MAX_PATH];
    const DWORD n = GetShortPathNameW(Wide(path).c_str(), shortPath, MAX_PATH);
    ASSERT_GT(n, 0u);
    const std::string shortName = ExtractFileName(Narrow(std::wstring_view(shortPath, n)));
    ASSERT_NE(shortName, name);  // the system has an 8.3 name for it
    const std::optional<TFolderEntry> entry = ReadEntry(folder, shortName);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, name);
    // The rules go by the long name: the writer's .part and the editor's ~ file are left alone.
    EXPECT_EQ(IsTakenEntry(*entry), std::string(name).ends_with(".zpl") && name[0] != '~');
  }
}

// A hot folder of a temporary folder running on a thread of its own, printing to Label1.
class HotFolderRun : public TPrintingTest {
 protected:
  void SetUp() override {
    TPrintingTest::SetUp();
    hot = folder.Path("hot");
    CreateDirectoryW(Wide(hot).c_str(), nullptr);
    options.folder = hot;
    options.explicitPrinter = "Label1";
    options.settingsFile = settingsFile;
    options.system = &disk;
    options.say = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(linesMutex);
      lines.push_back(line);
    };
  }
  void TearDown() override {
    if (thread.joinable()) Stop(TStopCause::Console);
  }

  void Start() {
    watcher = std::make_unique<THotFolder>(printer, options);
    thread = std::thread([this] { exitCode = watcher->Run(); });
    ASSERT_TRUE(WaitFor("Watching "));
  }
  void Stop(TStopCause cause) {
    watcher->Stop(cause);
    thread.join();
  }
  void Drop(const std::string& name, const std::string& bytes) {
    folder.Write(name + ".part", bytes);
    MoveFileW(Wide(folder.Path(name + ".part")).c_str(), Wide(JoinPath(hot, name)).c_str());
  }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(linesMutex);
    return lines;
  }
  int Count(const std::string& text) {
    int n = 0;
    for (const std::string& line : Lines()) n += line.find(text) != std::string::npos;
    return n;
  }
  // Polls until `count` lines hold `text` (bounded).
  bool WaitFor(const std::string& text, int count = 1) {
    for (int i = 0; i < 600; ++i) {
      if (Count(text) >= count) return true;
      Sleep(50);
    }
    return false;
  }
  std::vector<std::string> In(const std::string& sub) { return Entries(Wide(JoinPath(hot, sub))); }
  // The files in the hot folder itself.
  std::vector<std::string> Waiting() {
    std::vector<std::string> names;
    for (const std::string& name : Entries(Wide(hot)))
      if (!IsOwnFolderName(name)) names.push_back(name);
    return names;
  }

  TFakeDisk disk;
  std::string hot;
  THotFolderOptions options;
  std::unique_ptr<THotFolder> watcher;
  std::thread thread;
  int exitCode = -1;
  std::mutex linesMutex;
  std::vector<std::string> lines;
};

TEST_F(HotFolderRun, APermissionRefusalIsSaidOnceAndAPlaceholderWaitsWithoutThePrinter) {
  disk.refused = {"denied.zpl"};
  disk.placeholders = {"cloud.zpl"};
  Drop("denied.zpl", "^XA^FDdenied^XZ");
  Drop("cloud.zpl", "^XA^FDcloud^XZ");
  Drop("plain.zpl", "^XA^FDplain^XZ");
  Start();
  ASSERT_TRUE(WaitFor("Printed plain.zpl to Label1"));
  ASSERT_TRUE(WaitFor("Could not take cloud.zpl: it is stored online only and could not be fetched: "));
  // Tried again after a pause (the refusal is a permission, not another program for a moment).
  for (int i = 0; i < 300 && disk.refusedOpens < 4; ++i) Sleep(50);
  EXPECT_GE(disk.refusedOpens.load(), 4);
  EXPECT_EQ(Count("Could not take denied.zpl: Windows refuses to let it be read (a permission of the file or the "
                  "folder): "),
            1);
  EXPECT_EQ(Count("cloud.zpl"), 1);
  EXPECT_EQ(Waiting(), (std::vector<std::string>{"cloud.zpl", "denied.zpl"}));
  disk.offline = false;
  disk.lifted = true;
  EXPECT_TRUE(WaitFor("Printed cloud.zpl to Label1"));
  EXPECT_TRUE(WaitFor("Printed denied.zpl to Label1"));
  Stop(TStopCause::Console);
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(spooler.Documents.size(), 3u);  // the placeholder's printer was contacted once, for its print
  EXPECT_EQ(spooler.Documents[0].Bytes, "^XA^FDplain^XZ");
}

TEST_F(HotFolderRun, WithConfirmAFileThatCannotBeAskedAboutPrintsAsWithout) {
  // Label1's port gives no address to ask it at, and a job in EPL is never followed by a question.
  TConfirmRequest confirm;
  confirm.time = std::chrono::seconds(1);
  options.confirm = &confirm;
  Drop("a.zpl", "^XA^FDa^XZ");
  Drop("b.epl", "N\r\nP1\r\n");
  Start();
  ASSERT_TRUE(WaitFor("Printed b.epl to Label1"));
  Stop(TStopCause::Console);
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(In("Printed"), (std::vector<std::string>{"a.zpl", "b.epl"}));
  EXPECT_EQ(In("Printing"), std::vector<std::string>{});
  ASSERT_EQ(spooler.Documents.size(), 2u);
  EXPECT_EQ(spooler.Documents[0].Bytes, "^XA^FDa^XZ");
  EXPECT_EQ(spooler.Documents[1].Bytes, "N\r\nP1\r\n");
  EXPECT_FALSE(spooler.Called("ReadJob"));  // not followed in the queue: it would never be confirmed
  EXPECT_EQ(Count("confirm"), 0);
}

TEST_F(HotFolderRun, TheEndOfTheSessionStopsThePrintAtItsNextPieceAConsoleStopLetsItFinish) {
  const std::string big(600 * 1024, 'b');  // three pieces
  const struct {
    const char* what;
    TStopCause cause;
    bool beforeAnyByte;  // the stop comes as the document begins, else after the first piece
    const char* printed;
    const char* failed;
    const char* left;   // in the hot folder afterwards
    const char* line;   // said of the file
  } cases[] = {
      {"console", TStopCause::Console, false, "big.prn", "", "", "Printed big.prn to Label1 (614400 bytes)."},
      {"session, part sent", TStopCause::SessionEnd, false, "", "big.prn", "",
       "Could not print big.prn to Label1: the print was stopped at the end of the Windows session; it may have "
       "printed in part. Put it back into the folder to print it again."},
      {"session, nothing sent", TStopCause::SessionEnd, true, "", "", "big.prn",
       "The Windows session is ending: big.prn was not printed; it is back in the folder."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RemoveTree(Wide(hot));
    CreateDirectoryW(Wide(hot).c_str(), nullptr);
    spooler.Documents.clear();
    {
      std::lock_guard<std::mutex> lock(linesMutex);
      lines.clear();
    }
    const auto stop = [this, cause = c.cause] { watcher->Stop(cause); };
    spooler.OnStartDocument = c.beforeAnyByte ? std::function<void()>(stop) : nullptr;
    spooler.OnWrite = c.beforeAnyByte ? nullptr : std::function<void(const TFakeSpooler::TDocument&)>(
                                                      [stop](const TFakeSpooler::TDocument& doc) {
                                                        if (doc.Accepted == kPrintPieceSize) stop();
                                                      });
    Drop("big.prn", big);
    Start();
    thread.join();  // the watcher ends by itself once stopped
    EXPECT_EQ(exitCode, 0);
    const std::vector<std::string> said = Lines();
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said[said.size() - 2], c.line);
    EXPECT_EQ(said.back(), "Stopped watching " + hot + ".");
    ASSERT_EQ(spooler.Documents.size(), 1u);
    EXPECT_EQ(spooler.Documents[0].Ended, c.cause == TStopCause::Console);
    EXPECT_EQ(In("Printed"), std::string(c.printed).empty() ? std::vector<std::string>{}
                                                            : std::vector<std::string>{c.printed});
    if (std::string(c.failed).empty()) {
      EXPECT_EQ(In("Failed"), std::vector<std::string>{});
    } else {
      EXPECT_EQ(In("Failed"), (std::vector<std::string>{"big.prn", "big.prn.txt"}));
      EXPECT_EQ(ReadBytes(Wide(JoinPath(hot, "Failed\\big.prn.txt"))), std::string(c.line) + "\r\n");
    }
    EXPECT_EQ(In("Printing"), std::vector<std::string>{});
    EXPECT_EQ(Waiting(), std::string(c.left).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.left});
  }
}

}  // namespace
}  // namespace vantrelo
