// The settings routines on real files in a temporary folder that stands for the executable's.
#include "settings/extensions.h"
#include "settings/settings.h"
#include "settings_fixture.h"

namespace vantrelo {
namespace {

// A new installation: the default printer, a printer for zpl, the default extension list.
const char kNewInstallation[] =
    "[Settings]\r\nDefaultPrinter=Office Laser\r\nAssociatedExtensions=zpl,epl,dpl,ipl\r\n\r\n"
    "[Extensions]\r\nzpl=Label Printer\r\n";

// Reading and deleting on an empty folder must not leave a file behind, not even an empty settings
// file or a temporary.
TEST_F(SettingsFile, WithoutAFileReadAndDeleteCreateNothing) {
  EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), "");
  // Deleting asks that the key be absent afterwards, so a file that does not exist counts as
  // success.
  EXPECT_TRUE(DeleteSetting(file_, "Settings", "DefaultPrinter"));
  EXPECT_TRUE(Entries(Folder()).empty());
}

// Compares whole files byte for byte, because a check by ReadSetting alone would miss a changed
// line end, blank line or section order.
TEST_F(SettingsFile, ANewInstallationGivesExactBytes) {
  ASSERT_TRUE(WriteSetting(file_, "Settings", "DefaultPrinter", "Office Laser"));
  EXPECT_EQ(ReadBytes(Ini()), "[Settings]\r\nDefaultPrinter=Office Laser\r\n");
  ASSERT_TRUE(WriteSetting(file_, "Extensions", "zpl", "Label Printer"));
  // Settings is no longer the last section here. The new key must go to the end of its own
  // section, before the blank line, and not to the end of the file, which is why kNewInstallation
  // shows it above [Extensions].
  ASSERT_TRUE(WriteSetting(file_, "Settings", "AssociatedExtensions", kDefaultExtensionList));
  EXPECT_EQ(ReadBytes(Ini()), kNewInstallation);
  // Section and key are found whatever their case; the value comes back in the case it was written
  // in.
  EXPECT_EQ(ReadSetting(file_, "settings", "defaultprinter"), "Office Laser");
  EXPECT_EQ(ReadSetting(file_, "Extensions", "ZPL"), "Label Printer");
  EXPECT_EQ(ReadSetting(file_, "Settings", "AssociatedExtensions"), "zpl,epl,dpl,ipl");
  EXPECT_EQ(ReadSetting(file_, "Extensions", "epl"), "");

  ASSERT_TRUE(DeleteSetting(file_, "Extensions", "zpl"));
  // Removing a section's last key leaves its header and the blank line before it.
  EXPECT_EQ(ReadBytes(Ini()),
            "[Settings]\r\nDefaultPrinter=Office Laser\r\nAssociatedExtensions=zpl,epl,dpl,ipl\r\n\r\n[Extensions]\r\n");
  EXPECT_TRUE(DeleteSetting(file_, "Extensions", "zpl"));
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

// The settings file's name depends on the executable's folder, not on the executable's own name,
// so a renamed copy reads and changes the same settings.
TEST_F(SettingsFile, ACopyUnderAnotherNameSharesTheFile) {
  ASSERT_TRUE(WriteSetting(file_, "Settings", "DefaultPrinter", "Office Laser"));
  UseExecutable(Folder() / "label printer copy.exe");
  EXPECT_EQ(file_, Narrow(Ini().wstring()));
  EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), "Office Laser");
  // The accented letters go through a write under one executable name and a read under the other,
  // so both must agree on the encoding as well as on the file.
  ASSERT_TRUE(WriteSetting(file_, "Extensions", "zpl", "Étiquettes Zürich"));
  UseExecutable(Folder() / "vantrelo.exe");
  EXPECT_EQ(ReadSetting(file_, "Extensions", "zpl"), "Étiquettes Zürich");
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, HandEditedFileKeepsItsEncodingAndEverythingElse) {
  std::u16string text = u"; printers of the shop\r\n[settings]\r\n defaultprinter = \"Büro\" \r\n[Mine]\r\nx=1\r\n";
  // FF FE is the byte-order mark of little-endian UTF-16. The text after it is built low byte
  // first: ü, U+00FC, becomes FC 00.
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  WriteBytes(Ini(), bytes);
  // The spaces and quotes around the value are dropped, and the UTF-16 text comes back as UTF-8.
  EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), "Büro");
  ASSERT_TRUE(WriteSetting(file_, "Settings", "DefaultPrinter", "Office Laser"));
  // Only the changed line is rebuilt: it keeps the file's own spelling of the key but loses the
  // spaces and quotes. A blank line now parts the section from [Mine]; the comment and the foreign
  // section stay as they were.
  std::u16string expected = u"; printers of the shop\r\n[settings]\r\ndefaultprinter=Office Laser\r\n\r\n[Mine]\r\nx=1\r\n";
  std::string expectedBytes = "\xFF\xFE";
  for (char16_t u : expected) expectedBytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  EXPECT_EQ(ReadBytes(Ini()), expectedBytes);
}

TEST_F(SettingsFile, ReadOnlyFileIsLeftAsItIs) {
  const std::string original = "[Settings]\nDefaultPrinter=Office Laser\n";
  WriteBytes(Ini(), original);
  ASSERT_TRUE(SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), "Office Laser");
  EXPECT_FALSE(WriteSetting(file_, "Settings", "DefaultPrinter", "Other"));
  EXPECT_FALSE(DeleteSetting(file_, "Settings", "DefaultPrinter"));
  EXPECT_EQ(ReadBytes(Ini()), original);
  // The attribute has to survive too: a write may not clear it to get its way and then fail.
  EXPECT_TRUE(GetFileAttributesW(Ini().c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, LockedFileGivesFalseAndStaysIntact) {
  const std::string original = "[Settings]\r\nDefaultPrinter=Office Laser\r\n";
  WriteBytes(Ini(), original);
  {
    // Opened elsewhere without sharing: not even readable.
    HANDLE h = CreateFileW(Ini().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Without a valid handle the file would not be locked, and the checks below would show
    // nothing.
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // ReadSetting has the same empty string for an unreadable file and for a missing key;
    // ReadSettings is the call that tells the cause.
    EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), "");
    // The handle stays open throughout these calls, so waiting for the holder to let go cannot
    // help and each change must end in false.
    EXPECT_FALSE(WriteSetting(file_, "Settings", "DefaultPrinter", "Other"));
    EXPECT_FALSE(DeleteSetting(file_, "Settings", "DefaultPrinter"));
    CloseHandle(h);
  }
  {
    // Opened elsewhere for reading, shared for reading only: readable, not replaceable.
    HANDLE h = CreateFileW(Ini().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The holder's share mode admits further readers but denies write and delete access, one of
    // which a change of the file needs.
    EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), "Office Laser");
    EXPECT_FALSE(WriteSetting(file_, "Settings", "DefaultPrinter", "Other"));
    EXPECT_FALSE(DeleteSetting(file_, "Settings", "DefaultPrinter"));
    CloseHandle(h);
  }
  EXPECT_EQ(ReadBytes(Ini()), original);
  // A failed write must also remove whatever temporary file it had made.
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, AFileThatCannotBeWrittenBackIsLeftAsItIs) {
  using namespace std::string_literals;
  // Gives the low byte of each unit first and adds no byte-order mark; the cases that need one put
  // it in front themselves.
  auto utf16le = [](std::u16string_view text) {
    std::string bytes;
    for (char16_t u : text) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    return bytes;
  };
  std::string garbage;
  // The product wraps at 32 bits and the cast keeps bits 13 to 20, so i = 0 gives 00 and i = 1
  // gives BB. The bytes look random but are the same on every run, so a failure can be repeated.
  for (unsigned i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 2654435761u) >> 13);
  // The s suffix makes a std::string that keeps the final NUL; as a plain literal the text would
  // end before it.
  garbage += "\r\n[Settings]\r\nDefaultPrinter=Office Laser\r\n\0"s;
  // What a read finds: nothing in what is not text at all; the keys of text with a flaw.
  const struct {
    const char* what;
    std::string bytes;
    const char* read;
  } cases[] = {
      {"binary garbage holding a settings line", garbage, ""},
      {"UTF-16 without its byte-order mark", utf16le(u"[Settings]\r\nDefaultPrinter=Office Laser\r\n"), ""},
      {"UTF-8 with a stray NUL byte", "[Settings]\r\nDefaultPrinter=Office Laser\0\r\n"s, "Office Laser"},
      {"UTF-16 holding a NUL character", "\xFF\xFE" + utf16le(u"[Settings]\r\nDefaultPrinter=Office\0\r\n"s), "Office"},
      {"UTF-16 with a stray last byte", "\xFF\xFE" + utf16le(u"[Settings]\r\nDefaultPrinter=Office Laser\r\n") + "x",
       "Office Laser"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Ini(), c.bytes);
    EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), c.read);
    EXPECT_EQ(StoreSetting(file_, "Settings", "DefaultPrinter", "Other"), TSettingsError::NotText);
    // This key's section is in none of the files, yet the answer is the same: the refusal concerns
    // the whole file, not the line to be changed.
    EXPECT_EQ(StoreSetting(file_, "Extensions", "zpl", "Other"), TSettingsError::NotText);
    EXPECT_EQ(RemoveSetting(file_, "Settings", "DefaultPrinter"), TSettingsError::NotText);
    EXPECT_EQ(ReadBytes(Ini()), c.bytes);
    EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
  }
  // Text in another single-byte code page is text: its bytes outside the value stay as they were.
  WriteBytes(Ini(), "; B\xFCro\r\n[Settings]\r\nDefaultPrinter=B\xFCro\r\n[Extensions]\r\nprn=Stra\xDF" "e\r\n");
  // FC and DF standing alone like this are not valid UTF-8, but the file holds no NUL and is
  // accepted. In the literals, DF is cut off from the e after it because e is a hex digit and
  // would be read as part of the escape.
  EXPECT_TRUE(WriteSetting(file_, "Settings", "DefaultPrinter", "Office"));
  EXPECT_EQ(ReadBytes(Ini()), "; B\xFCro\r\n[Settings]\r\nDefaultPrinter=Office\r\n\r\n[Extensions]\r\nprn=Stra\xDF" "e\r\n");
}

// Each pair would come back as something else. A key's outer spaces are trimmed, "a=b" would be
// read as key a with value "b=Office", and ";zpl" would be a comment. The line break in the first
// bad value would add a second setting, zpl=Other, and a lone FF is not UTF-8.
TEST_F(SettingsFile, NamesAndValuesThatCouldNotBeReadBackAreRefusedBeforeTheFileIsTouched) {
  const std::string original = "; mine\r\n[Extensions]\r\nzpl=Label Printer\r\n";
  WriteBytes(Ini(), original);
  const struct {
    const char* section;
    const char* key;
    const char* value;
    TSettingsError error;
  } cases[] = {
      {"Extensions", " .zpl", "Office", TSettingsError::UnstorableKey},
      {"Extensions", "a=b", "Office", TSettingsError::UnstorableKey},
      {"Extensions", ";zpl", "Office", TSettingsError::UnstorableKey},
      {"Settings", "DefaultPrinter", "Office\r\nzpl=Other", TSettingsError::UnstorableValue},
      {"Settings", "DefaultPrinter", "Office \xFF", TSettingsError::UnstorableValue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(StoreSetting(file_, c.section, c.key, c.value), c.error);
    // A result built by hand, with the error alone and no further detail, must still give the user
    // a text.
    EXPECT_FALSE(SettingsRefusalText({c.error, {}}, c.section, c.key, c.value, "").empty());
  }
  EXPECT_EQ(ReadBytes(Ini()), original);
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, WriteProtectedFolderGivesFalseAndCreatesNothing) {
  const fs::path withFile = Folder() / "with file";
  const fs::path empty = Folder() / "empty";
  ASSERT_TRUE(CreateDirectoryW(withFile.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(empty.c_str(), nullptr));
  const std::string original = "[Settings]\r\nDefaultPrinter=Office Laser\r\n";
  WriteBytes(withFile / "vantrelo.ini", original);
  // The files are put in place first, since nothing can be created once a folder is protected.
  // TearDown lifts the protection again.
  ASSERT_TRUE(Protect(withFile) && Protect(empty)) << "the folders could not be write-protected";

  UseExecutable(withFile / "vantrelo.exe");
  EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), "Office Laser");
  EXPECT_FALSE(WriteSetting(file_, "Settings", "DefaultPrinter", "Other"));
  // Here the key exists and cannot be removed, so the answer is false; in the empty folder below
  // the same call is true, as there is nothing to remove.
  EXPECT_FALSE(DeleteSetting(file_, "Settings", "DefaultPrinter"));
  EXPECT_EQ(ReadBytes(withFile / "vantrelo.ini"), original);
  EXPECT_EQ(Entries(withFile), std::vector<std::string>{"vantrelo.ini"});

  UseExecutable(empty / "vantrelo.exe");
  EXPECT_FALSE(WriteSetting(file_, "Settings", "DefaultPrinter", "Other"));
  EXPECT_TRUE(DeleteSetting(file_, "Settings", "DefaultPrinter"));
  EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), "");
  EXPECT_TRUE(Entries(empty).empty());
}

TEST_F(SettingsFile, MissingFolderGivesFalseAndCreatesNothing) {
  UseExecutable(Folder() / "gone" / "vantrelo.exe");
  // The write must not create the missing folder to make room for its file; the last check shows
  // that it did not.
  EXPECT_FALSE(WriteSetting(file_, "Settings", "DefaultPrinter", "Other"));
  EXPECT_TRUE(DeleteSetting(file_, "Settings", "DefaultPrinter"));
  EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), "");
  EXPECT_TRUE(Entries(Folder()).empty());
}

TEST_F(SettingsFile, AFolderOfThatNameIsNoFile) {
  ASSERT_TRUE(CreateDirectoryW(Ini().c_str(), nullptr));
  EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), "");
  // A folder at that name holds no settings, so the key counts as absent already, while a write
  // has no file to replace and must fail.
  EXPECT_TRUE(DeleteSetting(file_, "Settings", "DefaultPrinter"));
  EXPECT_FALSE(WriteSetting(file_, "Settings", "DefaultPrinter", "Other"));
  EXPECT_TRUE(GetFileAttributesW(Ini().c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, RewriteKeepsTheFilesAttributes) {
  WriteBytes(Ini(), "[Settings]\r\n");
  // A file put in the old one's place starts with attributes of its own, so the write has to carry
  // the hidden attribute over.
  ASSERT_TRUE(SetFileAttributesW(Ini().c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(WriteSetting(file_, "Settings", "DefaultPrinter", "Office Laser"));
  EXPECT_TRUE(GetFileAttributesW(Ini().c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(ReadBytes(Ini()), "[Settings]\r\nDefaultPrinter=Office Laser\r\n");
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"vantrelo.ini"});
}

TEST_F(SettingsFile, WorksInAFolderDeeperThanMaxPath) {
  fs::path deep = Folder();
  // MAX_PATH is 260, so the path grows to at least 300 characters, 41 a round with the separator.
  // From a start of 50 characters that takes seven rounds: six reach 296, the seventh 337.
  while (deep.wstring().size() < MAX_PATH + 40) {
    deep /= std::wstring(40, L'd');
    // The prefix lifts the path limit for this call. file_ is set below from a path without it, so
    // the settings routines have to cope with the length themselves.
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep.wstring()).c_str(), nullptr));
  }
  UseExecutable(deep / "vantrelo.exe");
  ASSERT_TRUE(WriteSetting(file_, "Settings", "DefaultPrinter", "Office Laser"));
  // The first write creates the file and this one replaces it; both ways must work at this depth.
  ASSERT_TRUE(WriteSetting(file_, "Settings", "DefaultPrinter", "Label Printer"));
  EXPECT_EQ(ReadSetting(file_, "Settings", "DefaultPrinter"), "Label Printer");
  EXPECT_TRUE(DeleteSetting(file_, "Settings", "DefaultPrinter"));
  EXPECT_EQ(Entries(deep), std::vector<std::string>{"vantrelo.ini"});
}

}  // namespace
}  // namespace vantrelo
