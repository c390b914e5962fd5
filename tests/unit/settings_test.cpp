// Where the settings file is, which settings files are read, and which may be rewritten.
#include "settings/settings.h"

#include <gtest/gtest.h>

#include "settings/ini_file.h"

namespace vantrelo {
namespace {

using namespace std::string_literals;

// Gives the code units as bytes without a byte-order mark, which callers put in front themselves:
// '[' (0x005B) becomes 5B 00, or 00 5B for big endian. Text with a NUL inside must be passed as a
// u""s literal, because a plain literal turned into a view ends at its first NUL.
std::string Utf16(std::u16string_view text, bool littleEndian = true) {
  std::string bytes;
  for (char16_t u : text) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    bytes += littleEndian ? std::string{lo, hi} : std::string{hi, lo};
  }
  return bytes;
}

// The bytes look random but are the same on every run, so a failure can be repeated. The product
// wraps in unsigned arithmetic and the cast keeps bits 13 to 20 of it: i = 0 gives 00, i = 1 gives
// BB.
std::string Garbage(size_t size) {
  std::string bytes;
  for (unsigned i = 0; i < size; ++i) bytes += static_cast<char>((i * 2654435761u) >> 13);
  return bytes;
}

// Whatever follows the last backslash, slash or drive colon is replaced, so the settings name does
// not follow a renamed executable. "D:vantrelo.exe" stays relative to the current folder of drive
// D, and a bare file name gives a bare settings name.
TEST(SettingsFileName, IsTheExecutablesFolderPlusTheFixedName) {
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
  for (const auto& c : cases) EXPECT_EQ(SettingsFileName(c.exe), c.ini) << c.exe;
}

// Reading and rewriting are judged apart: a few NULs or an odd last byte still let the printer be
// found, without the NUL in its name, but bar a rewrite. The s suffix on the literals is needed,
// since a std::string made from a plain literal would end at the first NUL and lose the flaw under
// test.
TEST(SettingsText, TextWithAFlawIsReadButNotRewritten) {
  const struct {
    const char* what;
    std::string bytes;
    const char* printer;  // DefaultPrinter as read
  } flawed[] = {
      {"UTF-8, a stray NUL at a line's end", "[Settings]\r\nDefaultPrinter=Office Laser\0\r\n"s, "Office Laser"},
      {"UTF-8, a NUL between lines", "; mine\r\n\0\r\n[Settings]\r\nDefaultPrinter=Office Laser\r\n"s, "Office Laser"},
      {"UTF-8 with BOM, NULs in another key", "\xEF\xBB\xBF[Settings]\r\nX=a\0b\0c\r\nDefaultPrinter=Büro\r\n"s, "Büro"},
      {"UTF-16 LE, a NUL character", "\xFF\xFE" + Utf16(u"[Settings]\r\nDefaultPrinter=Office\0\r\n"s), "Office"},
      {"UTF-16 BE, a NUL character",
       "\xFE\xFF" + Utf16(u"[Settings]\r\nDefaultPrinter=Büro\0\r\n"s, false), "Büro"},
      {"UTF-16 LE, a stray last byte", "\xFF\xFE" + Utf16(u"[Settings]\r\nDefaultPrinter=Office Laser\r\n") + "\x0A",
       "Office Laser"},
  };
  for (const auto& f : flawed) {
    SCOPED_TRACE(f.what);
    EXPECT_TRUE(IsReadableSettingsText(f.bytes));
    EXPECT_EQ(TIniFile::Parse(f.bytes).ReadString("Settings", "DefaultPrinter"), f.printer);
    EXPECT_FALSE(IsRewritableSettingsText(f.bytes));
  }
}

// The whole content is judged, not just whether a section can be found: the first case ends in a
// perfectly good settings line and is still refused. In the unmarked UTF-16 every second byte is
// NUL, far more than the stray ones that the flawed texts above may hold.
TEST(SettingsText, OtherKindsOfFileAreNeitherReadNorRewritten) {
  const struct {
    const char* what;
    std::string bytes;
  } others[] = {
      {"binary garbage holding a settings line", Garbage(4096) + "\r\n[Settings]\r\nDefaultPrinter=Office\r\n"},
      {"a little garbage", Garbage(200)},
      {"UTF-16 without its byte-order mark", Utf16(u"[Settings]\r\nDefaultPrinter=Office Laser\r\n")},
  };
  for (const auto& o : others) {
    SCOPED_TRACE(o.what);
    EXPECT_FALSE(IsReadableSettingsText(o.bytes));
    EXPECT_FALSE(IsRewritableSettingsText(o.bytes));
  }
}

// Tabs, form feeds, vertical tabs and a closing 0x1A count as text, and so does the lone byte DF,
// which is not valid UTF-8. That literal is split after \xDF because the hex escape would
// otherwise take in the following e.
TEST(SettingsText, OrdinaryTextIsReadAndRewritten) {
  for (const std::string& bytes :
       {""s, "[Settings]\r\n\tDefaultPrinter = Office\x1A"s, "\xFF\xFE" + Utf16(u"[Settings]\r\nDefaultPrinter=ラベル\r\n"),
        "; Stra\xDF" "e\f\v\r\n[Settings]\r\n"s})
    EXPECT_TRUE(IsReadableSettingsText(bytes) && IsRewritableSettingsText(bytes)) << bytes;
}

// The second member of a result is a detail whose meaning depends on the error: the system's
// message for Unreadable, the link's target for the link errors. Without a target the wording
// falls back to "a link whose target does not exist". The read form drops the message's final full
// stop; the write form keeps it.
TEST(SettingsText, EachRefusalNamesItsCause) {
  using E = TSettingsError;
  const struct {
    TSettingsResult result;
    const char* read;   // why a print or -h could not read the file
    const char* write;  // why a write was refused
  } cases[] = {
      {{E::Held, {}}, "another program holds it",
       "Another program holds it; close that program, or wait a moment, and try again."},
      {{E::KeptChanging, {}}, "it kept changing while it was read",
       "It kept changing while Vantrelo wrote it; try again when no other program is changing it."},
      {{E::TooLarge, {}}, "it is too large to read", "It is too large to read."},
      {{E::Unreadable, "Access denied."}, "Access denied", "It cannot be read: Access denied."},
      {{E::LinkToNowhere, "\\\\server\\labels\\vantrelo.ini"},
       "it is a link to \\\\server\\labels\\vantrelo.ini, which does not exist",
       "It is a link to \\\\server\\labels\\vantrelo.ini, which does not exist; the link was left as it is."},
      {{E::LinkToNowhere, {}}, "it is a link whose target does not exist",
       "It is a link whose target does not exist; the link was left as it is."},
      {{E::LinkToFolder, "D:\\Shared"}, "it is a link to D:\\Shared, which is a folder",
       "It is a link to D:\\Shared, which is a folder; the link was left as it is."},
      {{E::LinkToDevice, "Z:\\dev\\null"}, "it is a link to Z:\\dev\\null, which is a device, not a file",
       "It is a link to Z:\\dev\\null, which is a device, not a file; the link was left as it is."},
      {{E::LinkLoop, {}}, "it is a link in a loop of links that lead to each other",
       "It is a link in a loop of links that lead to each other; the link was left as it is."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SettingsReadProblem(c.result), c.read);
    // "Own words." is the caller's fallback text; each cause in the table must win over it.
    EXPECT_EQ(SettingsRefusalText(c.result, kSettingsSection, kDefaultPrinterKey, "Office", "Own words."), c.write);
  }
  // The read wording is set into a longer sentence here, which is why it starts in lower case and
  // carries no full stop of its own.
  EXPECT_EQ(SettingsUnreadableText("C:\\Tools\\vantrelo.ini", {E::Held, {}}),
            "Could not read the settings file C:\\Tools\\vantrelo.ini: another program holds it.");
  // A folder that cannot be written keeps the caller's own words.
  EXPECT_EQ(SettingsRefusalText({E::CannotWrite, {}}, kSettingsSection, kDefaultPrinterKey, "Office", "Own words."),
            "Own words.");
}

}  // namespace
}  // namespace vantrelo
