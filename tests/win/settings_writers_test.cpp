// The settings file under several writers, killed writers and other programs that hold it for a
// moment: the swap, the writers' lock, the recovery of what an earlier writer left.
#include <windows.h>

#include <aclapi.h>

#include <thread>
#include <vector>

#include "base/file_io_win32.h"
#include "base/handles_win32.h"

#include "settings/atomic_write_win32.h"
#include "settings/settings.h"
#include "settings/settings_update_win32.h"
#include "settings/write_lock_win32.h"
#include "settings_fixture.h"

namespace vantrelo {
namespace {

// Holds a file open from another thread until the returned thread is joined after `ms` (or
// until `release` is set, when `ms` is 0): a virus scanner, an indexer, an editor.
class THolder {
 public:
  THolder(const fs::path& file, DWORD share, DWORD ms) {
    handle_ = CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
    thread_ = std::thread([this, ms] {
      if (ms) Sleep(ms);
      CloseHandle(handle_);
    });
  }
  ~THolder() { thread_.join(); }
  bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
  std::thread thread_;
};

TEST_F(SettingsFile, AReaderAlwaysFindsTheWholeFileWhileItIsRewritten) {
  const std::string head = "; kept by hand\r\n[Settings]\r\nDefaultPrinter=Office Laser\r\n";
  WriteBytes(Ini(), head);
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, missing{0}, partial{0};
  std::jthread reader([&] {
    const std::wstring path = Ini().wstring();
    for (unsigned n = 0; !done; ++n) {
      if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) ++missing;
      // Now and then a whole read, as another instance makes: open, read, close. (A file held
      // open cannot be replaced by a rename; the writer waits for the gap.)
      if (n % 64 != 0) continue;
      Sleep(1);  // a reader that does not hold the file all the time, as a real one
      HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) ++missing;
        continue;
      }
      char buf[4096];
      DWORD got = 0;
      ReadFile(h, buf, sizeof buf, &got, nullptr);
      CloseHandle(h);
      const std::string_view seen(buf, got), rest = seen.substr(std::min<size_t>(got, head.size()));
      if (!seen.starts_with(head) ||
          (!rest.empty() && !(rest.starts_with("\r\n[Extensions]\r\nzpl=Printer ") && rest.ends_with("\r\n"))))
        ++partial;
      ++reads;
    }
  });
  int failed = 0;
  for (int i = 0; i < 300; ++i) failed += !WriteSetting(file_, "Extensions", "zpl", "Printer " + std::to_string(i));
  done = true;
  reader.join();
  EXPECT_EQ(failed, 0);
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(missing.load(), 0) << "a reader found no settings file";
  EXPECT_EQ(partial.load(), 0) << "a reader found a cut-down settings file";
  EXPECT_EQ(ReadSetting(file_, "Extensions", "zpl"), "Printer 299");
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, WritersTakeTurnsAndLoseNoUpdate) {
  const std::string head = "; kept by hand\r\n[Settings]\r\nDefaultPrinter=Office Laser\r\n\r\n[Mine]\r\nx=1\r\n";
  WriteBytes(Ini(), head);
  constexpr int kWriters = 4, kRounds = 25;
  std::atomic<int> failures{0};
  std::vector<std::jthread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      for (int r = 0; r < kRounds; ++r)
        if (!WriteSetting(file_, "Extensions", "e" + std::to_string(w) + "r" + std::to_string(r), "Printer " + std::to_string(w)))
          ++failures;
    });
  for (std::jthread& t : writers) t.join();
  EXPECT_EQ(failures.load(), 0);
  const std::string bytes = ReadBytes(Ini());
  EXPECT_TRUE(bytes.starts_with(head)) << bytes;
  for (int w = 0; w < kWriters; ++w)
    for (int r = 0; r < kRounds; ++r)
      EXPECT_EQ(ReadSetting(file_, "Extensions", "e" + std::to_string(w) + "r" + std::to_string(r)), "Printer " + std::to_string(w));
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, AWriterThatCannotGetTheLockFailsAsBusyAndChangesNothing) {
  const std::string original = "[Settings]\r\nDefaultPrinter=Office Laser\r\n";
  WriteBytes(Ini(), original);
  HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr), release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::jthread holder([&] {
    // The same file by another spelling: the lock follows the file, not the text of its path.
    TWriteLock lock(ResolveWriteTarget(AsciiUpper(Narrow(Ini().wstring()))));
    ASSERT_TRUE(lock.Acquire(1000));
    SetEvent(taken);
    WaitForSingleObject(release, 60000);
  });
  ASSERT_EQ(WaitForSingleObject(taken, 10000), WAIT_OBJECT_0);
  EXPECT_EQ(StoreSetting(file_, "Settings", "DefaultPrinter", "Other"), TSettingsError::Busy);
  EXPECT_EQ(RemoveSetting(file_, "Settings", "DefaultPrinter"), TSettingsError::Busy);
  EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), "Office Laser");  // reads take no lock
  SetEvent(release);
  holder.join();
  EXPECT_EQ(ReadBytes(Ini()), original);
  EXPECT_EQ(StoreSetting(file_, "Settings", "DefaultPrinter", "Other"), TSettingsError::None);
  CloseHandle(taken);
  CloseHandle(release);
}

TEST(WriteLockName, FollowsTheFileNotTheSpellingOfItsPath) {
  EXPECT_EQ(WriteLockName("\\\\?\\C:\\Tools\\Vantrelo\\vantrelo.ini"), WriteLockName("c:\\tools\\VANTRELO\\Vantrelo.INI"));
  EXPECT_EQ(WriteLockName("\\\\?\\UNC\\server\\share\\vantrelo.ini"), WriteLockName("\\\\SERVER\\share\\vantrelo.ini"));
  EXPECT_EQ(WriteLockName("C:\\Étiquettes\\vantrelo.ini"), WriteLockName("C:\\éTIQUETTES\\vantrelo.ini"));
  EXPECT_NE(WriteLockName("C:\\Tools\\vantrelo.ini"), WriteLockName("C:\\Tool\\vantrelo.ini"));
  const std::wstring name = WriteLockName("C:\\" + std::string(2000, 'x') + "\\vantrelo.ini");
  EXPECT_LT(name.size(), size_t{MAX_PATH});
  EXPECT_EQ(name.find(L'\\'), name.rfind(L'\\')) << "only the namespace's backslash";
}

TEST_F(SettingsFile, AHolderThatLetsGoWithinMomentsDoesNotFailTheWrite) {
  WriteBytes(Ini(), "[Settings]\r\nDefaultPrinter=Office Laser\r\n");
  {
    // Read access shared only for reading: neither a replace nor (without read sharing) a read
    // can get past it while it is held.
    THolder scanner(Ini(), FILE_SHARE_READ, 300);
    ASSERT_TRUE(scanner.Valid());
    EXPECT_TRUE(WriteSetting(file_, "Settings", "DefaultPrinter", "Label Printer"));
  }
  {
    THolder scanner(Ini(), 0, 300);
    ASSERT_TRUE(scanner.Valid());
    EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), "Label Printer");
  }
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, AFailedSwapKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const std::string original = "; mine\r\n[Settings]\r\nDefaultPrinter=Office Laser\r\n";
  WriteBytes(Ini(), original);
  HANDLE held = CreateFileW(Ini().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const TFileStamp version = StampOf(Ini());
  for (bool posix : {true, false})
    EXPECT_EQ(SwapFileContents(ResolveWriteTarget(Narrow(Ini().wstring())), "[Settings]\r\n", version, posix),
              TSwapResult::Held);
  CloseHandle(held);
  EXPECT_EQ(ReadBytes(Ini()), original);
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, TheNextWriteRemovesTemporaryFilesThatKilledWritersLeft) {
  WriteBytes(Ini(), "[Settings]\r\nDefaultPrinter=Office Laser\r\n");
  WriteBytes(Folder() / "vantrelo.ini.0123456789abcdef.tmp", "[Settings]\r\nDefault");
  WriteBytes(Folder() / "VANTRELO.INI.fedcba9876543210.TMP", "");
  // Not ours: names that only look alike.
  for (const char* other : {"vantrelo.ini.tmp", "vantrelo.ini.0123456789abcdeg.tmp", "vantrelo.ini.123.tmp",
                            "other.ini.0123456789abcdef.tmp"})
    WriteBytes(Folder() / other, "keep");
  // A live writer's temporary file is open without sharing and stays.
  HANDLE live = CreateFileW((Folder() / "vantrelo.ini.00000000000000aa.tmp").c_str(), GENERIC_WRITE | DELETE, 0,
                            nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(live, INVALID_HANDLE_VALUE);

  EXPECT_TRUE(ReadSetting(file_, "Settings", "DefaultPrinter") == "Office Laser");
  EXPECT_EQ(Entries(Folder()).size(), 8u) << "a read changes nothing";
  ASSERT_TRUE(WriteSetting(file_, "Settings", "DefaultPrinter", "Label Printer"));
  CloseHandle(live);
  EXPECT_EQ(Entries(Folder()),
            (std::vector<std::string>{"other.ini.0123456789abcdef.tmp", "vantrelo.ini",
                                      "vantrelo.ini.00000000000000aa.tmp", "vantrelo.ini.0123456789abcdeg.tmp",
                                      "vantrelo.ini.123.tmp", "vantrelo.ini.tmp"}));
}

TEST_F(SettingsFile, SettingsLeftOnlyUnderABackupNameAreTakenBackOnce) {
  const std::string oldest = "[Settings]\r\nDefaultPrinter=Oldest\r\n";
  const std::string older = "[Settings]\r\nDefaultPrinter=Old\r\n";
  const std::string newer = "; mine\r\n[Settings]\r\nDefaultPrinter=Office Laser\r\n";
  WriteAged(Folder() / "vantrelo.ini.1111111111111111.bak", older, 600);
  WriteAged(Folder() / "vantrelo.ini.2222222222222222.bak", newer, 60);
  WriteAged(Folder() / "vantrelo.ini.3333333333333333.bak", oldest, 1200);

  // A read takes the newest backup back and moves the older ones aside, renamed, not deleted.
  EXPECT_EQ(ReadSetting(file_, kSettingsSection, kDefaultPrinterKey), "Office Laser");
  EXPECT_EQ(ReadBytes(Ini()), newer);
  EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{"vantrelo.ini", "vantrelo.ini.1111111111111111.bak.old",
                                                         "vantrelo.ini.3333333333333333.bak.old"}));
  EXPECT_EQ(ReadBytes(Folder() / "vantrelo.ini.1111111111111111.bak.old"), older);

  // Deleting the settings file now starts afresh: no older backup comes back.
  ASSERT_TRUE(DeleteFileW(Ini().c_str()));
  EXPECT_EQ(ReadSetting(file_, kSettingsSection, kDefaultPrinterKey), "");
  ASSERT_TRUE(WriteSetting(file_, kExtensionsSection, "zpl", "Label Printer"));
  EXPECT_EQ(ReadBytes(Ini()), "[Extensions]\r\nzpl=Label Printer\r\n");

  // A write takes a backup back too, and changes only its own key.
  ASSERT_TRUE(DeleteFileW(Ini().c_str()));
  WriteBytes(Folder() / "vantrelo.ini.4444444444444444.bak", older);
  ASSERT_TRUE(WriteSetting(file_, kExtensionsSection, "zpl", "Label Printer"));
  EXPECT_EQ(ReadBytes(Ini()), "[Settings]\r\nDefaultPrinter=Old\r\n\r\n[Extensions]\r\nzpl=Label Printer\r\n");
}

TEST_F(SettingsFile, ABackupHeldByAnotherProgramIsWaitedForAndNeverReplacedByAnEmptyFile) {
  const std::string backup = "; mine\r\n[Settings]\r\nDefaultPrinter=Office Laser\r\n";
  const fs::path bak = Folder() / "vantrelo.ini.1111111111111111.bak";
  WriteBytes(bak, backup);
  {
    THolder scanner(bak, 0, 300);  // a virus scanner that lets go within moments
    ASSERT_TRUE(scanner.Valid());
    EXPECT_EQ(ReadSetting(file_, kSettingsSection, kDefaultPrinterKey), "Office Laser");
  }
  ASSERT_TRUE(MoveFileW(Ini().c_str(), bak.c_str()));
  HANDLE held = CreateFileW(bak.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(StoreSetting(file_, kExtensionsSection, "zpl", "Label Printer"), TSettingsError::Held);
  EXPECT_EQ(ReadSettings(file_).result, TSettingsError::Held);
  CloseHandle(held);
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini.1111111111111111.bak"});
  EXPECT_EQ(ReadBytes(bak), backup);
}

// A person's save of the file between a writer's reading and its swap, in the two ways editors
// save: in place (the same file emptied and written anew), or by renaming a new file over it.
void SaveInPlace(const fs::path& ini, const std::string& bytes) {
  HANDLE h = CreateFileW(ini.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

void SaveByRename(const fs::path& ini, const std::string& bytes) {
  const fs::path saved = ini.parent_path() / "editor.tmp";
  WriteBytes(saved, bytes);
  ASSERT_TRUE(MoveFileExW(saved.c_str(), ini.c_str(), MOVEFILE_REPLACE_EXISTING));
}

TEST_F(SettingsFile, AChangeBetweenTheReadingAndTheSwapIsReadAgainAndTheWriteRedone) {
  const std::string base = "; kept by hand\r\n[Settings]\r\nDefaultPrinter=Office Laser\r\n";
  const std::string edited = base + "; a note saved meanwhile\r\n";
  for (auto save : {SaveInPlace, SaveByRename}) {
    WriteBytes(Ini(), base);
    int swaps = 0;
    const TSettingsResult result = UpdateSettingsFile(
        file_, true, [](TIniFile& ini) { ini.WriteString("Extensions", "zpl", "Label Printer"); },
        [&](const std::string& target, std::string_view bytes, const std::optional<TFileStamp>& expected) {
          if (swaps++ == 0) save(Ini(), edited);
          return SwapFileContents(target, bytes, expected);
        });
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(swaps, 2);
    EXPECT_EQ(ReadBytes(Ini()), edited + "\r\n[Extensions]\r\nzpl=Label Printer\r\n");
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
  }
}

TEST_F(SettingsFile, AFileThatKeepsChangingFailsWithItsMessageAndKeepsTheLastSave) {
  WriteBytes(Ini(), "[Settings]\r\nDefaultPrinter=Office Laser\r\n");
  int swaps = 0;
  std::string last;
  const TSettingsResult result = UpdateSettingsFile(
      file_, true, [](TIniFile& ini) { ini.WriteString("Extensions", "zpl", "Label Printer"); },
      [&](const std::string& target, std::string_view bytes, const std::optional<TFileStamp>& expected) {
        last = "[Settings]\r\nDefaultPrinter=Save " + std::to_string(++swaps) + "\r\n";
        SaveInPlace(Ini(), last);
        return SwapFileContents(target, bytes, expected);
      });
  EXPECT_EQ(result, TSettingsError::KeptChanging);
  EXPECT_GT(swaps, 1);
  EXPECT_EQ(SettingsRefusalText(result, "Extensions", "zpl", "Label Printer", ""),
            "It kept changing while Vantrelo wrote it; try again when no other program is changing it.");
  EXPECT_EQ(ReadBytes(Ini()), last);
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, TheSwapReplacesOnlyTheVersionItWasMadeFrom) {
  const std::string target = ResolveWriteTarget(Narrow(Ini().wstring()));
  for (bool posix : {true, false}) {
    SCOPED_TRACE(posix ? "superseding rename" : "classic rename");
    WriteBytes(Ini(), "[Settings]\r\nDefaultPrinter=A\r\n");
    const TFileStamp a = StampOf(Ini());
    // The same size, written later: its time tells it apart.
    WriteAged(Ini(), "[Settings]\r\nDefaultPrinter=B\r\n", -5);
    EXPECT_EQ(SwapFileContents(target, "new", a, posix), TSwapResult::Changed);
    EXPECT_EQ(ReadBytes(Ini()), "[Settings]\r\nDefaultPrinter=B\r\n");
    EXPECT_EQ(SwapFileContents(target, "new", std::nullopt, posix), TSwapResult::Changed);  // one is there now
    EXPECT_EQ(SwapFileContents(target, "new", StampOf(Ini()), posix), TSwapResult::Done);
    EXPECT_EQ(ReadBytes(Ini()), "new");
    ASSERT_TRUE(DeleteFileW(Ini().c_str()));
    EXPECT_EQ(SwapFileContents(target, "new", a, posix), TSwapResult::Changed);  // gone meanwhile
    EXPECT_EQ(SwapFileContents(target, "fresh", std::nullopt, posix), TSwapResult::Done);
    EXPECT_EQ(ReadBytes(Ini()), "fresh");
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
  }
}

// Since Windows 10 1903 a delete frees the name at once, and a superseding rename replaces a file
// while it is held: the file a write holds for its check may by then be gone from the name, or
// another one may stand there. Each is a change, and the write is made again on what is there.
// Shown here: a rename away with another file put at the name.
TEST_F(SettingsFile, TheFileHeldForTheCheckMustStillBeTheOneOfThatName) {
  const std::wstring path = Ini().wstring();
  auto hold = [&] {
    return TFileHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
  };
  WriteBytes(Ini(), "[Settings]\r\nDefaultPrinter=A\r\n");
  {
    TFileHandle held = hold();
    ASSERT_TRUE(held);
    EXPECT_TRUE(HeldIsStillAt(held.Get(), path));
    // Renamed away, and another file put at its name.
    ASSERT_TRUE(MoveFileExW(path.c_str(), (path + L".old").c_str(), 0));
    WriteBytes(Ini(), "[Settings]\r\nDefaultPrinter=B\r\n");
    EXPECT_FALSE(HeldIsStillAt(held.Get(), path));
  }
  // A delete while it is held frees the name at once on Windows 10 1903 and later (POSIX
  // semantics); the held file is then delete-pending or has no link. Wine keeps the name until the
  // last handle is closed and reports the file neither, so that case is Windows's alone.
}

// A replacement keeps the file's own permissions, as ReplaceFile does: a settings file that a
// person made readable to others stays so. Wine keeps no permissions on files (it reports the same
// ones for every file), so which DACL a replacement gets is shown here over descriptors made in
// memory.
TEST(SettingsPermissions, AReplacementGetsTheFilesOwnPermissionsNotInheritedOnes) {
  PSID users = nullptr;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, 0, 0, 0, 0, 0, 0,
                                       &users));
  const struct {
    const char* what;
    bool hasDacl;
    std::vector<BYTE> aceFlags;  // one entry for the Users group each
    bool isProtected;
    TDaclCarry carry;
  } cases[] = {
      {"no DACL at all", false, {}, false, TDaclCarry::None},
      {"inherited entries only", true, {INHERITED_ACE, INHERITED_ACE}, false, TDaclCarry::None},
      {"an entry of its own", true, {INHERITED_ACE, 0}, false, TDaclCarry::Unprotected},
      {"kept from inheriting", true, {INHERITED_ACE}, true, TDaclCarry::Protected},
      {"empty and kept from inheriting", true, {}, true, TDaclCarry::Protected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    alignas(DWORD) BYTE aclBuffer[512] = {};
    auto* acl = reinterpret_cast<PACL>(aclBuffer);
    ASSERT_TRUE(InitializeAcl(acl, sizeof aclBuffer, ACL_REVISION));
    for (BYTE flags : c.aceFlags) ASSERT_TRUE(AddAccessAllowedAceEx(acl, ACL_REVISION, flags, GENERIC_READ, users));
    SECURITY_DESCRIPTOR sd;
    ASSERT_TRUE(InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION));
    if (c.hasDacl) {
      ASSERT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE));
    }
    if (c.isProtected) {
      ASSERT_TRUE(SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED));
    }
    EXPECT_EQ(DaclToCarry(&sd), c.carry);
  }
  FreeSid(users);
}

TEST_F(SettingsFile, ASaveInPlaceIsWaitedForByReadersAndWriters) {
  WriteBytes(Ini(), "[Settings]\r\nDefaultPrinter=Office Laser\r\n");
  for (bool write : {false, true}) {
    // An editor that empties the file, then takes its time to write it anew.
    HANDLE emptied = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::jthread editor([&] {
      HANDLE h = CreateFileW(Ini().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING, 0, nullptr);
      SetEvent(emptied);
      Sleep(300);
      const std::string saved = "[Settings]\r\nDefaultPrinter=Label Printer\r\n";
      DWORD written = 0;
      WriteFile(h, saved.data(), static_cast<DWORD>(saved.size()), &written, nullptr);
      CloseHandle(h);
    });
    ASSERT_EQ(WaitForSingleObject(emptied, 10000), WAIT_OBJECT_0);
    if (write) {
      EXPECT_TRUE(WriteSetting(file_, kExtensionsSection, "zpl", "Office"));
    } else {
      EXPECT_EQ(ReadSetting(file_, kSettingsSection, kDefaultPrinterKey), "Label Printer");
    }
    editor.join();
    CloseHandle(emptied);
  }
  EXPECT_EQ(ReadBytes(Ini()), "[Settings]\r\nDefaultPrinter=Label Printer\r\n\r\n[Extensions]\r\nzpl=Office\r\n");
}

}  // namespace
}  // namespace vantrelo
