// The settings routines on real files in a temporary folder that stands for the executable's.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/options.h"
#include "base/text_win32.h"
#include "settings/extensions.h"
#include "settings/settings.h"

namespace vantrelo {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in a folder, sorted: shows any file left behind.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((L"\\\\?\\" + folder.wstring() + L"\\*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    std::wstring name = fd.cFileName;
    if (name != L"." && name != L"..") names.push_back(Narrow(name));
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring child = path + L"\\" + name;
      SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileW(child.c_str());
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  RemoveDirectoryW(path.c_str());
}

// Under Wine, a folder is made unwritable for everyone (root included) with the Unix immutable
// flag, set through Wine's own door to Unix programs.
bool SetFolderImmutable(const std::wstring& folder, bool on) {
  using SpawnFn = LONG(WINAPI*)(char* const argv[], int wait);  // returns an NTSTATUS or the exit code
  using UnixNameFn = char*(CDECL*)(const WCHAR* dosName);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  auto spawn = reinterpret_cast<SpawnFn>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "__wine_unix_spawnvp")));
  auto unixName =
      reinterpret_cast<UnixNameFn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel32, "wine_get_unix_file_name")));
  if (!spawn || !unixName) return false;
  char* name = unixName(folder.c_str());
  if (!name) return false;
  std::string unixPath = name;
  HeapFree(GetProcessHeap(), 0, name);
  std::string program = "chattr", flag = on ? "+i" : "-i";
  char* argv[] = {program.data(), flag.data(), unixPath.data(), nullptr};
  return spawn(argv, 1) == 0;
}

class SettingsFile : public testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    ASSERT_GT(n, 0u);
    root_ = std::wstring(temp, n) + L"vantrelo-settings-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++counter);
    RemoveTree(L"\\\\?\\" + root_);
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    saved_ = Args();
    UseExecutable(Folder() / "vantrelo.exe");
  }
  void TearDown() override {
    for (const std::wstring& f : immutable_) SetFolderImmutable(f, false);
    SetArgs(saved_);
    RemoveTree(L"\\\\?\\" + root_);
  }

  fs::path Folder() const { return fs::path(root_); }
  fs::path Ini() const { return Folder() / "vantrelo.ini"; }
  void UseExecutable(const fs::path& exe) { SetArgs(TArguments::FromList({Narrow(exe.wstring())})); }

  // Makes `folder` unwritable; false when this system offers no way to.
  bool Protect(const fs::path& folder) {
    if (!SetFolderImmutable(folder.wstring(), true)) return false;
    immutable_.push_back(folder.wstring());
    HANDLE probe = CreateFileW((folder / "probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return true;
    CloseHandle(probe);
    SetFolderImmutable(folder.wstring(), false);
    DeleteFileW((folder / "probe").c_str());
    return false;
  }

  std::wstring root_;
  TArguments saved_;
  std::vector<std::wstring> immutable_;
};

const char kWorkedExample[] =
    "[Settings]\r\nDefaultPrinter=Office Laser\r\nAssociatedExtensions=zpl,epl,dpl,ipl\r\n\r\n"
    "[Extensions]\r\nzpl=Label Printer\r\n";

TEST(SettingsFileName, IsTheExecutablesFolderPlusTheFixedName) {
  const TArguments saved = Args();
  const struct {
    const char* exe;
    const char* ini;
  } cases[] = {
      {"D:\\Labels\\vantrelo.exe", "D:\\Labels\\vantrelo.ini"},
      {"D:\\Labels\\label printer.exe", "D:\\Labels\\vantrelo.ini"},
      {"D:/Labels/vantrelo.exe", "D:/Labels/vantrelo.ini"},
      {"\\\\server\\share\\tools\\v.exe", "\\\\server\\share\\tools\\vantrelo.ini"},
      {"D:vantrelo.exe", "D:vantrelo.ini"},
      {"vantrelo.exe", "vantrelo.ini"},
      {"", "vantrelo.ini"},
  };
  for (const auto& c : cases) {
    SetArgs(TArguments::FromList({c.exe}));
    EXPECT_EQ(SettingsFileName(), c.ini) << c.exe;
  }
  SetArgs(saved);
}

TEST_F(SettingsFile, WithoutAFileReadAndDeleteCreateNothing) {
  EXPECT_EQ(SettingsFileName(), Narrow(Ini().wstring()));
  EXPECT_EQ(ReadSetting("Settings", "DefaultPrinter"), "");
  EXPECT_TRUE(DeleteSetting("Settings", "DefaultPrinter"));
  EXPECT_TRUE(Entries(Folder()).empty());
}

TEST_F(SettingsFile, WorkedExampleGivesExactBytes) {
  ASSERT_TRUE(WriteSetting("Settings", "DefaultPrinter", "Office Laser"));
  EXPECT_EQ(ReadBytes(Ini()), "[Settings]\r\nDefaultPrinter=Office Laser\r\n");
  ASSERT_TRUE(WriteSetting("Extensions", "zpl", "Label Printer"));
  ASSERT_TRUE(WriteSetting("Settings", "AssociatedExtensions", kDefaultExtensionList));
  EXPECT_EQ(ReadBytes(Ini()), kWorkedExample);
  EXPECT_EQ(ReadSetting("settings", "defaultprinter"), "Office Laser");
  EXPECT_EQ(ReadSetting("Extensions", "ZPL"), "Label Printer");
  EXPECT_EQ(ReadSetting("Settings", "AssociatedExtensions"), "zpl,epl,dpl,ipl");
  EXPECT_EQ(ReadSetting("Extensions", "epl"), "");

  ASSERT_TRUE(DeleteSetting("Extensions", "zpl"));
  EXPECT_EQ(ReadBytes(Ini()),
            "[Settings]\r\nDefaultPrinter=Office Laser\r\nAssociatedExtensions=zpl,epl,dpl,ipl\r\n\r\n[Extensions]\r\n");
  EXPECT_TRUE(DeleteSetting("Extensions", "zpl"));
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, ACopyUnderAnotherNameSharesTheFile) {
  ASSERT_TRUE(WriteSetting("Settings", "DefaultPrinter", "Office Laser"));
  UseExecutable(Folder() / "label printer copy.exe");
  EXPECT_EQ(SettingsFileName(), Narrow(Ini().wstring()));
  EXPECT_EQ(ReadSetting("Settings", "DefaultPrinter"), "Office Laser");
  ASSERT_TRUE(WriteSetting("Extensions", "zpl", "Étiquettes Zürich"));
  UseExecutable(Folder() / "vantrelo.exe");
  EXPECT_EQ(ReadSetting("Extensions", "zpl"), "Étiquettes Zürich");
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, HandEditedFileKeepsItsEncodingAndEverythingElse) {
  std::u16string text = u"; printers of the shop\r\n[settings]\r\n defaultprinter = \"Büro\" \r\n[Mine]\r\nx=1\r\n";
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  WriteBytes(Ini(), bytes);
  EXPECT_EQ(ReadSetting("Settings", "DefaultPrinter"), "Büro");
  ASSERT_TRUE(WriteSetting("Settings", "DefaultPrinter", "Office Laser"));
  std::u16string expected = u"; printers of the shop\r\n[settings]\r\ndefaultprinter=Office Laser\r\n\r\n[Mine]\r\nx=1\r\n";
  std::string expectedBytes = "\xFF\xFE";
  for (char16_t u : expected) expectedBytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  EXPECT_EQ(ReadBytes(Ini()), expectedBytes);
}

TEST_F(SettingsFile, ReadOnlyFileIsLeftAsItIs) {
  const std::string original = "[Settings]\nDefaultPrinter=Office Laser\n";
  WriteBytes(Ini(), original);
  ASSERT_TRUE(SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ReadSetting("Settings", "DefaultPrinter"), "Office Laser");
  EXPECT_FALSE(WriteSetting("Settings", "DefaultPrinter", "Other"));
  EXPECT_FALSE(DeleteSetting("Settings", "DefaultPrinter"));
  EXPECT_EQ(ReadBytes(Ini()), original);
  EXPECT_TRUE(GetFileAttributesW(Ini().c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, LockedFileGivesFalseAndStaysIntact) {
  const std::string original = "[Settings]\r\nDefaultPrinter=Office Laser\r\n";
  WriteBytes(Ini(), original);
  {
    // Opened elsewhere without sharing: not even readable.
    HANDLE h = CreateFileW(Ini().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadSetting("Settings", "DefaultPrinter"), "");
    EXPECT_FALSE(WriteSetting("Settings", "DefaultPrinter", "Other"));
    EXPECT_FALSE(DeleteSetting("Settings", "DefaultPrinter"));
    CloseHandle(h);
  }
  {
    // Opened elsewhere for reading, shared for reading only: readable, not replaceable.
    HANDLE h = CreateFileW(Ini().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ReadSetting("Settings", "DefaultPrinter"), "Office Laser");
    EXPECT_FALSE(WriteSetting("Settings", "DefaultPrinter", "Other"));
    EXPECT_FALSE(DeleteSetting("Settings", "DefaultPrinter"));
    CloseHandle(h);
  }
  EXPECT_EQ(ReadBytes(Ini()), original);
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, AFileThatIsNotTextIsNeitherReadNorRewritten) {
  using namespace std::string_literals;
  auto utf16le = [](std::u16string_view text) {
    std::string bytes;
    for (char16_t u : text) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    return bytes;
  };
  std::string garbage;
  for (unsigned i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 2654435761u) >> 13);
  garbage += "\r\n[Settings]\r\nDefaultPrinter=Office Laser\r\n\0"s;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"binary garbage holding a settings line", garbage},
      {"UTF-16 without its byte-order mark", utf16le(u"[Settings]\r\nDefaultPrinter=Office Laser\r\n")},
      {"UTF-16 holding a NUL character", "\xFF\xFE" + utf16le(u"[Settings]\r\nDefaultPrinter=Office\0\r\n"s)},
      {"UTF-16 with a stray last byte", "\xFF\xFE" + utf16le(u"[Settings]\r\nDefaultPrinter=Office Laser\r\n") + "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Ini(), c.bytes);
    EXPECT_EQ(ReadSetting("Settings", "DefaultPrinter"), "");
    EXPECT_FALSE(WriteSetting("Settings", "DefaultPrinter", "Other"));
    EXPECT_FALSE(WriteSetting("Extensions", "zpl", "Other"));
    EXPECT_FALSE(DeleteSetting("Settings", "DefaultPrinter"));
    EXPECT_EQ(ReadBytes(Ini()), c.bytes);
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
  }
  // Text in another single-byte code page is text: its bytes outside the value stay as they were.
  WriteBytes(Ini(), "; B\xFCro\r\n[Settings]\r\nDefaultPrinter=B\xFCro\r\n[Extensions]\r\nprn=Stra\xDF" "e\r\n");
  EXPECT_TRUE(WriteSetting("Settings", "DefaultPrinter", "Office"));
  EXPECT_EQ(ReadBytes(Ini()), "; B\xFCro\r\n[Settings]\r\nDefaultPrinter=Office\r\n\r\n[Extensions]\r\nprn=Stra\xDF" "e\r\n");
}

TEST_F(SettingsFile, WriteProtectedFolderGivesFalseAndCreatesNothing) {
  const fs::path withFile = Folder() / "with file";
  const fs::path empty = Folder() / "empty";
  ASSERT_TRUE(CreateDirectoryW(withFile.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(empty.c_str(), nullptr));
  const std::string original = "[Settings]\r\nDefaultPrinter=Office Laser\r\n";
  WriteBytes(withFile / "vantrelo.ini", original);
  if (!Protect(withFile) || !Protect(empty)) GTEST_SKIP() << "no way to write-protect a folder here";

  UseExecutable(withFile / "vantrelo.exe");
  EXPECT_EQ(ReadSetting("Settings", "DefaultPrinter"), "Office Laser");
  EXPECT_FALSE(WriteSetting("Settings", "DefaultPrinter", "Other"));
  EXPECT_FALSE(DeleteSetting("Settings", "DefaultPrinter"));
  EXPECT_EQ(ReadBytes(withFile / "vantrelo.ini"), original);
  EXPECT_EQ(Entries(withFile), std::vector<std::string>{"vantrelo.ini"});

  UseExecutable(empty / "vantrelo.exe");
  EXPECT_FALSE(WriteSetting("Settings", "DefaultPrinter", "Other"));
  EXPECT_TRUE(DeleteSetting("Settings", "DefaultPrinter"));
  EXPECT_EQ(ReadSetting("Settings", "DefaultPrinter"), "");
  EXPECT_TRUE(Entries(empty).empty());
}

TEST_F(SettingsFile, MissingFolderGivesFalseAndCreatesNothing) {
  UseExecutable(Folder() / "gone" / "vantrelo.exe");
  EXPECT_FALSE(WriteSetting("Settings", "DefaultPrinter", "Other"));
  EXPECT_TRUE(DeleteSetting("Settings", "DefaultPrinter"));
  EXPECT_EQ(ReadSetting("Settings", "DefaultPrinter"), "");
  EXPECT_TRUE(Entries(Folder()).empty());
}

TEST_F(SettingsFile, AFolderOfThatNameIsNoFile) {
  ASSERT_TRUE(CreateDirectoryW(Ini().c_str(), nullptr));
  EXPECT_EQ(ReadSetting("Settings", "DefaultPrinter"), "");
  EXPECT_TRUE(DeleteSetting("Settings", "DefaultPrinter"));
  EXPECT_FALSE(WriteSetting("Settings", "DefaultPrinter", "Other"));
  EXPECT_TRUE(GetFileAttributesW(Ini().c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, RewriteKeepsTheFilesAttributes) {
  WriteBytes(Ini(), "[Settings]\r\n");
  ASSERT_TRUE(SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(WriteSetting("Settings", "DefaultPrinter", "Office Laser"));
  EXPECT_TRUE(GetFileAttributesW(Ini().c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(ReadBytes(Ini()), "[Settings]\r\nDefaultPrinter=Office Laser\r\n");
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, WorksInAFolderDeeperThanMaxPath) {
  fs::path deep = Folder();
  while (deep.wstring().size() < MAX_PATH + 40) {
    deep /= std::wstring(40, L'd');
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep.wstring()).c_str(), nullptr));
  }
  UseExecutable(deep / "vantrelo.exe");
  ASSERT_TRUE(WriteSetting("Settings", "DefaultPrinter", "Office Laser"));
  ASSERT_TRUE(WriteSetting("Settings", "DefaultPrinter", "Label Printer"));
  EXPECT_EQ(ReadSetting("Settings", "DefaultPrinter"), "Label Printer");
  EXPECT_TRUE(DeleteSetting("Settings", "DefaultPrinter"));
  EXPECT_EQ(Entries(deep), std::vector<std::string>{"vantrelo.ini"});
}

}  // namespace
}  // namespace vantrelo
