// Symbolic links at the settings file's name and among the temporaries and backups beside it: a
// link is written through only to a file; one that leads nowhere, to a folder, a device or back
// to itself is refused with its cause and left as it is, and no clean-up or restore ever follows
// a link to a file that is not ours.
#include "printing/printer_selection.h"
#include "printing_fixture.h"
#include "settings/settings.h"
#include "settings_fixture.h"

namespace vantrelo {
namespace {

class SettingsLinks : public SettingsFile {
 protected:
  void Link(const std::string& target, const fs::path& at) {
    ASSERT_TRUE(MakeSymbolicLink(target, at)) << "a symbolic link could not be made at " << at;
  }
};

TEST_F(SettingsLinks, ALinkThatDoesNotLeadToAFileIsRefusedAndLeftAsItIs) {
  ASSERT_TRUE(CreateDirectoryW((Folder() / "shared").c_str(), nullptr));
  const struct {
    const char* what;
    std::string target;         // as the link holds it
    TSettingsError error;       // what a write and a removal say
    TSettingsError readError;   // what a reading says (a folder is no settings file, as ever)
    const char* named;          // what the refusal names, when the system tells it
  } cases[] = {
      {"a share that is not mounted", "unmounted/vantrelo.ini", TSettingsError::LinkToNowhere,
       TSettingsError::LinkToNowhere, ""},
      {"a folder", "shared", TSettingsError::LinkToFolder, TSettingsError::None, "shared"},
      {"a device", "/dev/null", TSettingsError::LinkToDevice, TSettingsError::LinkToDevice, "null"},
      {"a loop", "loop.ini", TSettingsError::LinkLoop, TSettingsError::LinkLoop, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Link(c.target, Ini());
    if (c.target == "loop.ini") Link("vantrelo.ini", Folder() / "loop.ini");

    const TSettingsResult stored = StoreSetting(file_, kSettingsSection, kDefaultPrinterKey, "Office");
    EXPECT_EQ(stored, c.error);
    EXPECT_EQ(RemoveSetting(file_, kSettingsSection, kDefaultPrinterKey), c.error);
    const std::string text = SettingsRefusalText(stored, kSettingsSection, kDefaultPrinterKey, "Office", "");
    EXPECT_TRUE(text.starts_with("It is a link")) << text;
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("; the link was left as it is.")) << text;
    EXPECT_TRUE(IsSymbolicLinkTo(Ini(), c.target));
    EXPECT_FALSE(fs::exists(Folder() / "unmounted"));
    EXPECT_EQ(Entries(Folder() / "shared"), std::vector<std::string>{});

    // A print that would consult it chooses nothing; a folder is no settings file.
    EXPECT_EQ(ReadSettings(file_).result, c.readError);
    TFakeSpooler spooler;
    spooler.Reported = {LocalPrinter("Label1")};
    spooler.Default = "Label1";
    TWinPrinter printer(spooler);
    TSettingsSnapshot settings(file_);
    const TPrintSelection selection = SelectPrintTarget(printer, settings, "", "label.zpl");
    EXPECT_EQ(selection.settings, c.readError);
    EXPECT_EQ(selection.target.has_value(), c.readError == TSettingsError::None);

    ASSERT_TRUE(RunUnix({"rm", "-f", UnixPath(Ini().wstring()), UnixPath((Folder() / "loop.ini").wstring())}) == 0);
  }
}

TEST_F(SettingsLinks, ALinkToAFileIsWrittenThrough) {
  ASSERT_TRUE(CreateDirectoryW((Folder() / "shared").c_str(), nullptr));
  WriteBytes(Folder() / "shared" / "printers.ini", "; on the share\r\n[Settings]\r\nDefaultPrinter=Office\r\n");
  Link("shared/printers.ini", Ini());
  EXPECT_EQ(ReadSetting(file_, kSettingsSection, kDefaultPrinterKey), "Office");
  ASSERT_TRUE(WriteSetting(file_, kExtensionsSection, "zpl", "Label Printer"));
  EXPECT_TRUE(IsSymbolicLinkTo(Ini(), "shared/printers.ini"));
  EXPECT_EQ(ReadBytes(Folder() / "shared" / "printers.ini"),
            "; on the share\r\n[Settings]\r\nDefaultPrinter=Office\r\n\r\n[Extensions]\r\nzpl=Label Printer\r\n");
  EXPECT_EQ(Entries(Folder() / "shared"), std::vector<std::string>{"printers.ini"});
}

TEST_F(SettingsLinks, CleanUpAndRestoreLeaveLinksAndTheirTargetsAlone) {
  const fs::path elsewhere = Folder() / "elsewhere";
  ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
  WriteBytes(elsewhere / "someones.tmp", "someone's file");
  WriteBytes(elsewhere / "someones.bak", "[Settings]\r\nDefaultPrinter=Someone's\r\n");
  // Named as our temporaries are, but a link and a folder.
  Link("elsewhere/someones.tmp", Folder() / "vantrelo.ini.0123456789abcdef.tmp");
  ASSERT_TRUE(CreateDirectoryW((Folder() / "vantrelo.ini.1111111111111111.tmp").c_str(), nullptr));
  WriteBytes(Folder() / "vantrelo.ini.2222222222222222.tmp", "[Settings]\r\nDefault");  // ours, left by a kill

  WriteBytes(Ini(), "[Settings]\r\nDefaultPrinter=Office\r\n");
  ASSERT_TRUE(WriteSetting(file_, kExtensionsSection, "zpl", "Label Printer"));
  EXPECT_EQ(ReadBytes(elsewhere / "someones.tmp"), "someone's file");
  EXPECT_TRUE(IsSymbolicLinkTo(Folder() / "vantrelo.ini.0123456789abcdef.tmp", "elsewhere/someones.tmp"));
  EXPECT_TRUE(fs::is_directory(Folder() / "vantrelo.ini.1111111111111111.tmp"));
  EXPECT_FALSE(fs::exists(Folder() / "vantrelo.ini.2222222222222222.tmp"));

  // Without a settings file, a backup that is a link is not taken back: the regular one is.
  ASSERT_TRUE(DeleteFileW(Ini().c_str()));
  WriteAged(Folder() / "vantrelo.ini.5555555555555555.bak", "[Settings]\r\nDefaultPrinter=Ours\r\n", 600);
  Link("elsewhere/someones.bak", Folder() / "vantrelo.ini.3333333333333333.bak");  // newer, but a link
  ASSERT_TRUE(CreateDirectoryW((Folder() / "vantrelo.ini.4444444444444444.bak").c_str(), nullptr));
  EXPECT_EQ(ReadSetting(file_, kSettingsSection, kDefaultPrinterKey), "Ours");
  EXPECT_EQ(ReadBytes(elsewhere / "someones.bak"), "[Settings]\r\nDefaultPrinter=Someone's\r\n");
  EXPECT_TRUE(IsSymbolicLinkTo(Folder() / "vantrelo.ini.3333333333333333.bak", "elsewhere/someones.bak"));
  EXPECT_TRUE(fs::is_directory(Folder() / "vantrelo.ini.4444444444444444.bak"));
  EXPECT_EQ(Entries(elsewhere), (std::vector<std::string>{"someones.bak", "someones.tmp"}));
}

}  // namespace
}  // namespace vantrelo
