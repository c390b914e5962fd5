/*
 * Parses INI documents, edits them and compares the serialized text byte for byte with what is
 * expected. The table kCases drives one parameterized test, which loads an input file, checks the
 * reads, applies the writes and deletes, and compares the result with the expected file. The reads
 * come first because they describe the document before its edits. The output is then parsed again
 * to show that a second pass changes nothing. Further tests with inline documents cover byte order
 * marks, refused names, long lines, invalid UTF-8 and whole sections.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/text.h"

namespace vantrelo {
namespace {

std::filesystem::path DataDir() { return std::filesystem::path(__FILE__).parent_path() / "data" / "ini"; }

std::string Load(const std::string& name) {
  // Binary mode keeps CR LF pairs as they are; text mode on Windows would turn them into LF, and
  // the byte comparison would no longer see the line ends.
  std::ifstream in(DataDir() / name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing test file " << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Shows bytes so that a mismatch names the differing control characters.
std::string Visible(std::string_view s) {
  std::string out;
  // Unsigned, because the byte EF as a signed char would be negative and index hex out of range.
  // As unsigned, EF >> 4 is 14 and EF & 15 is 15, which gives \xEF.
  for (unsigned char c : s) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n\n";
    else if (c < 32 || c >= 127) {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else out += static_cast<char>(c);
  }
  return out;
}

struct Read {
  const char* section;
  const char* key;
  const char* value;  // as ReadString gives it: quotes removed, not trimmed again
};
struct Op {
  bool write;  // else delete
  const char* section;
  const char* key;
  const char* value;
};
struct Case {
  const char* name;  // <name>.ini (new_file: no file at all), <name>.expected.ini
  std::vector<Read> reads;
  std::vector<Op> ops;
};

// Lookups ignore case for ASCII letters alone: SETTINGS finds Settings, but ä and Ä stay
// different. A pair of matching quotes is removed from a value, while a quote without its partner
// stays, as in q3 and q4. \xEF\xBF\xBD is U+FFFD, which stands in a read value for what could not
// be decoded. In a new row, a written value must not have outer blanks or quotes, since ReadString
// strips them and the read-back check would fail.
const Case kCases[] = {
    {"new_file",
     {},
     {{true, "Settings", "DefaultPrinter", "Office Laser"},
      {true, "Extensions", "zpl", "Label Printer"},
      {true, "Settings", "AssociatedExtensions", "zpl,epl,dpl,ipl"}}},
    {"delete_last_key", {{"Extensions", "zpl", "Label Printer"}}, {{false, "Extensions", "zpl", ""}}},
    {"hand_edited",
     {{"Settings", "DefaultPrinter", "Office Laser"}, {"SETTINGS", "defaultPRINTER", "Office Laser"}},
     {{true, "Settings", "DefaultPrinter", "Label Printer"}}},
    {"blanks_in_brackets",
     {{"Settings", "DefaultPrinter", ""}, {" Settings ", "DefaultPrinter", "Old"}},
     {{true, "Settings", "DefaultPrinter", "New"}}},
    {"values",
     {{"Values", "q1", "Office Laser"},
      {"Values", "q2", "Office Laser"},
      {"Values", "q3", "\"lead only"},
      {"Values", "q4", "\"mixed'"},
      {"Values", "q5", ""},
      {"Values", "q6", "\""},
      {"Values", "q7", "  padded  "},
      {"Values", "q8", "a=b=c"},
      {"Values", "q9", "tab\there"},
      {"Values", "plain text line", ""},
      {"Values", "q10", "ends with \\"},
      {"Values", "q11", ""}},
     {{false, "Values", "absent", ""}}},
    {"leading_block",
     {{"Settings", "DefaultPrinter", "X"},
      {";; my printers", "k", ""},
      {"Settings", "k", ""},
      {"Settings", "; the label printer", ""},
      {"Other", "key", "1"}},
     {{true, "Settings", "DefaultPrinter", "Y"}, {true, "Settings", "AssociatedExtensions", "zpl"}}},
    {"first_line_neither", {{"Settings", "DefaultPrinter", "X"}}, {{false, "Settings", "absent", ""}}},
    {"duplicate_sections",
     {{"Settings", "DefaultPrinter", "First"}, {"Settings", "AssociatedExtensions", ""}},
     {{true, "Settings", "DefaultPrinter", "New"}, {true, "settings", "AssociatedExtensions", "zpl"}}},
    {"duplicate_keys", {{"Extensions", "ZPL", "A"}}, {{false, "Extensions", "zpl", ""}}},
    {"blank_lines", {{"A", "a", "1"}}, {{false, "B", "absent", ""}}},
    {"line_ends",
     {{"A", "a", "1"}, {"A", "b", "2"}, {"A", "c", "3"}, {"B", "z", "\\"}, {"B", "next", "4"}},
     {{false, "A", "absent", ""}}},
    {"ascii_case_only",
     {{"ÄRGER", "SCHLüSSEL", "1"}, {"äRGER", "Schlüssel", ""}, {"ÄRGER", "SCHLÜSSEL", ""}, {"ärger", "key", ""}, {"ÄrGeR", "key", "2"}},
     {{false, "ÄRGER", "absent", ""}}},
    {"names_never_found",
     {{";hidden", "k", ""}, {"", "k", ""}, {"", "", ""}, {"S", ";k", ""}, {"S", ";k=4", ""}, {"S", "k", "5"}},
     {{false, "S", "absent", ""}}},
    {"empty", {{"Settings", "DefaultPrinter", ""}}, {{false, "Settings", "DefaultPrinter", ""}}},
    {"utf8_bom", {{"Settings", "DefaultPrinter", "Büro Laser"}}, {{true, "Extensions", "zpl", "Étiquettes"}}},
    {"utf16le",
     {{"Settings", "DefaultPrinter", "Büro €"}},
     {{true, "Settings", "DefaultPrinter", "Label Printer"}, {true, "Extensions", "zpl", "Étiquettes 𝄞"}}},
    {"utf16be",
     {{"Settings", "DefaultPrinter", "Büro €"}},
     {{true, "Settings", "DefaultPrinter", "Label Printer"}, {true, "Extensions", "zpl", "Étiquettes 𝄞"}}},
    {"invalid_utf8",
     {{"Extensions", "zpl", "Drucker f\xEF\xBF\xBDr Etiketten"}, {"Extensions", "broken", "\xEF\xBF\xBD"}},
     {{true, "Settings", "DefaultPrinter", "New"}, {true, "Extensions", "dpl", "D"}}},
    {"utf16_unpaired",
     {{"S", "k", "\xEF\xBF\xBDx"}, {"S", "low", "\xEF\xBF\xBD"}},
     {{true, "S", "j", "1"}}},
    // Layouts people write by hand: each line they wrote comes back, none is found where it is not.
    {"stray_lines",
     {{"Settings", "DefaultPrinter", "Office"}, {"# Vantrelo settings", "DefaultPrinter", ""}},
     {{true, "Settings", "DefaultPrinter", "Label"}}},
    {"stray_only", {{"Settings", "DefaultPrinter", ""}}, {{true, "Settings", "DefaultPrinter", "Label"}}},
    {"hash_comments",
     {{"Settings", "DefaultPrinter", "Office"},
      {"Settings", "# note", "with an equals sign"},
      {"Settings", "free text, no equals sign", ""},
      {"Extensions", "zpl", "Label"}},
     {{true, "Settings", "DefaultPrinter", "New"}, {true, "Extensions", "epl", "E"}}},
    {"annotated_headers",
     {{"Settings", "DefaultPrinter", "Office"},
      {"Extensions", "zpl", "Label"},
      {"a]b", "k", "1"},
      {"Notes", "[x] y ; not a header", ""},
      {"x", "y", ""}},
     {{true, "Settings", "DefaultPrinter", "New"}, {true, "Extensions", "epl", "E"}}},
    {"utf16_hand",
     {{"Settings", "DefaultPrinter", "Büro €"}},
     {{true, "Settings", "DefaultPrinter", "Label Printer"}, {true, "Extensions", "zpl", "Étiquettes 𝄞"}}},
};

void Apply(TIniFile& ini, const std::vector<Op>& ops) {
  for (const Op& op : ops) {
    if (op.write)
      EXPECT_TRUE(ini.WriteString(op.section, op.key, op.value)) << op.key;
    else
      ini.DeleteKey(op.section, op.key);
  }
}

class IniRewrite : public testing::TestWithParam<Case> {};

TEST_P(IniRewrite, ReadsAndRewritesByteForByte) {
  const Case& c = GetParam();
  // The std::string makes == compare characters; two const char pointers would compare addresses.
  // new_file starts from an empty document but still has an expected file.
  const std::string input = c.name == std::string("new_file") ? std::string() : Load(std::string(c.name) + ".ini");
  const std::string expected = Load(std::string(c.name) + ".expected.ini");

  TIniFile ini = TIniFile::Parse(input);
  for (const Read& r : c.reads)
    EXPECT_EQ(ini.ReadString(r.section, r.key), r.value) << "[" << r.section << "] " << r.key;
  Apply(ini, c.ops);
  const std::string written = ini.Serialize();
  // Compared first for a readable message. The visible form is not unique: a backslash is not
  // escaped, so a CR and the two characters \r look alike, and the raw comparison below settles
  // it.
  EXPECT_EQ(Visible(written), Visible(expected));
  EXPECT_EQ(written, expected);

  // What was written reads back the same and rewrites to the same bytes.
  TIniFile again = TIniFile::Parse(written);
  EXPECT_EQ(again.Encoding(), ini.Encoding());
  EXPECT_EQ(again.Serialize(), written);
  // Values are read back after the whole list has run, so a row that writes one key twice with
  // different values, or writes and then deletes it, would fail here.
  for (const Op& op : c.ops)
    if (op.write) EXPECT_EQ(again.ReadString(op.section, op.key), op.value) << op.key;

  // The same writes once more change nothing more. (Removing a key again would remove the next
  // one of its duplicates: that is what a lookup then finds.)
  std::vector<Op> writes;
  for (const Op& op : c.ops)
    if (op.write) writes.push_back(op);
  Apply(again, writes);
  EXPECT_EQ(Visible(again.Serialize()), Visible(written));
}

// The generator makes Case::name the last part of the test name. GoogleTest accepts letters,
// digits and underscores there and refuses duplicates, which limits how a row can be named.
INSTANTIATE_TEST_SUITE_P(Files, IniRewrite, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A mark counts when it is complete: EF BB without BF, and FF alone, leave the document UTF-8.
TEST(IniFile, ByteOrderMarksChooseTheEncodingInTheirOrder) {
  struct {
    // A std::string, since the UTF-16 samples contain zero bytes and a const char* would end at
    // the first. Their length is given as 4: FF FE 5B 00 is the little-endian mark and "[".
    std::string bytes;
    TIniEncoding encoding;
  } const cases[] = {
      {"", TIniEncoding::Utf8},
      {"[A]", TIniEncoding::Utf8},
      {"\xEF\xBB\xBF[A]", TIniEncoding::Utf8Bom},
      {"\xEF\xBB", TIniEncoding::Utf8},
      {std::string("\xFF\xFE[\0", 4), TIniEncoding::Utf16Le},
      {std::string("\xFF\xFE\0\0", 4), TIniEncoding::Utf16Le},  // a UTF-32 mark counts as UTF-16 LE
      {std::string("\xFE\xFF\0[", 4), TIniEncoding::Utf16Be},
      {"\xFF", TIniEncoding::Utf8},
  };
  for (const auto& c : cases) {
    TIniFile ini = TIniFile::Parse(c.bytes);
    EXPECT_EQ(ini.Encoding(), c.encoding) << Visible(c.bytes);
    EXPECT_EQ(TIniFile::Parse(ini.Serialize()).Encoding(), c.encoding) << Visible(c.bytes);
  }
  // A new document is UTF-8 without a mark.
  TIniFile fresh;
  ASSERT_TRUE(fresh.WriteString("Settings", "DefaultPrinter", "Büro"));
  EXPECT_EQ(fresh.Serialize(), "[Settings]\r\nDefaultPrinter=Büro\r\n");
}

TEST(IniFile, RefusesNamesThatCouldNeverBeFoundAgain) {
  // `names`: whether the section and key alone could be stored (the value spoils the line).
  struct {
    const char* section;
    const char* key;
    const char* value;
    // "[k" with "v]" makes the line [k=v], which would read as a header, so the write is refused
    // although both names are storable. With the value "v" the same key is accepted further down.
    bool names;
  } const refused[] = {
      {"", "k", "v", false},         {";S", "k", "v", false},      {"S", "", "v", false},
      {"S", ";k", "v", false},       {"S", "a=b", "v", false},     {"S", " k", "v", false},
      {"S", "k\t", "v", false},      {"S", "[k", "v]", true},      {"S\r\n[T]", "k", "v", false},
      {"S", "k\nx", "v", false},     {"S", "k", "v\r\nx=y", true}, {"S", "k", "v\rw", true},
      {"S", "k", "bad\xFF", true},   {"S\xC3", "k", "v", false},   {"S", "k\x80", "v", false},
  };
  const std::string original = "[S]\r\nk=old\r\n";
  for (const auto& r : refused) {
    TIniFile ini = TIniFile::Parse(original);
    EXPECT_FALSE(ini.WriteString(r.section, r.key, r.value)) << Visible(r.section) << " " << Visible(r.key);
    EXPECT_EQ(TIniFile::StorableNames(r.section, r.key), r.names) << Visible(r.section) << " " << Visible(r.key);
    EXPECT_EQ(ini.Serialize(), original);
  }
  // Allowed: blanks and "=" in values, "[" in a key whose line cannot be a header, "]" in names.
  TIniFile ini = TIniFile::Parse(original);
  // The blanks are stored as given, but an unquoted value is trimmed when read, so this one comes
  // back as "a = b".
  EXPECT_TRUE(ini.WriteString("S", "k", "  a = b  "));
  EXPECT_TRUE(ini.WriteString("S", "[k", "v"));
  EXPECT_TRUE(ini.WriteString("a]b", "k]", "v"));
  // An existing key is replaced in place, a new key goes to the end of its section, and a new
  // section follows after a blank line.
  EXPECT_EQ(ini.Serialize(), "[S]\r\nk=  a = b  \r\n[k=v\r\n\r\n[a]b]\r\nk]=v\r\n");
  TIniFile again = TIniFile::Parse(ini.Serialize());
  EXPECT_EQ(again.ReadString("S", "k"), "a = b");
  EXPECT_EQ(again.ReadString("S", "[k"), "v");
  EXPECT_EQ(again.ReadString("a]b", "k]"), "v");
}

TEST(IniFile, LongLinesAndEveryByteValueSurviveARewrite) {
  std::string value = "start";
  // CR and LF are left out because they would end the line; the other 254 byte values, zero
  // included, go in.
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != '\n') value.push_back(static_cast<char>(b));
  value += std::string(1 << 20, 'x') + "end";
  const std::string file = "[Big]\r\nkey=" + value + "\r\n";
  TIniFile ini = TIniFile::Parse(file);
  ASSERT_TRUE(ini.WriteString("Small", "k", "v"));
  EXPECT_EQ(ini.Serialize(), file + "\r\n[Small]\r\nk=v\r\n");
  // Five letters and the bytes 0 to 4 make 10; the length is passed because of the zero byte. The
  // comparison stops well before the bytes from 80 up, which read as U+FFFD where they are not
  // valid UTF-8.
  EXPECT_EQ(ini.ReadString("Big", "key").substr(0, 10), std::string("start\0\x01\x02\x03\x04", 10));
}

TEST(IniFile, ReadValuesAreValidUtf8) {
  // Lone surrogates in UTF-16 and stray bytes in UTF-8 read as U+FFFD; the file keeps them.
  TIniFile utf8 = TIniFile::Parse("[S]\r\nk=a\xC0\xAF" "b\xED\xA0\x80\r\n");
  std::string v = utf8.ReadString("S", "k");
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(v)), v);
  EXPECT_EQ(v.substr(0, 1), "a");
  // The literal is split after \xAF because b is a hex digit: \xAFb would be taken as one escape.
  EXPECT_EQ(utf8.Serialize(), "[S]\r\nk=a\xC0\xAF" "b\xED\xA0\x80\r\n");
}

}  // namespace
}  // namespace vantrelo

namespace vantrelo {
namespace {

// The first of several equal keys wins, so the second Zebra line is dropped, and the later
// [networkprinters] block is not merged in, so Later is absent. Comment lines and a line without
// an equals sign give no entry. Keys keep the file's spelling, with outer blanks removed.
TEST(IniFile, ASectionReadsAsALookupWouldFindItsKeys) {
  const TIniFile ini = TIniFile::Parse(
      "; printers\r\n[NetworkPrinters]\r\n; the dock\r\n Zebra Dock 1 = 192.168.1.40 \r\nzebra dock 1=10.0.0.1\r\n"
      "Quoted=\"[fe80::1]:9100\"\r\na line without a key\r\nEmpty=\r\n\r\n[networkprinters]\r\nLater=10.0.0.2\r\n");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Zebra Dock 1", "192.168.1.40"}, {"Quoted", "[fe80::1]:9100"}, {"Empty", ""}};
  EXPECT_EQ(ini.ReadSection("NETWORKPRINTERS"), expected);
  EXPECT_TRUE(ini.ReadSection("Absent").empty());
  EXPECT_TRUE(ini.ReadSection("; printers").empty()) << "a leading block is never found";
}

}  // namespace
}  // namespace vantrelo
