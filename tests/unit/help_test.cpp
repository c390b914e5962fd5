/*
 * Compares the output of FormatHelpText, line by line, with expected lists. Lines splits the text,
 * kFixedLines holds the part that stays the same, and the tests append or insert the lines their
 * own facts should produce. Facts supplies the version, path and year that kFixedLines spells out,
 * so the two must change together.
 */
#include "cli/help.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vantrelo {
namespace {

const char kCaption[] = "Corvanti Vantrelo Utility";

// The text split at CR LF; every line must end with one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Stepping by 2 skips the CR LF pair. After a final pair, start equals the text size; for
  // "a\r\nb" it stops at 3 of 4, the check below fails, and "b" is not in the result.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  EXPECT_EQ(start, text.size()) << "text does not end with CR LF";
  return lines;
}

// The usage lines between the copyright and the settings file's line: the fixture that the
// end-to-end test of -h reads too.
std::vector<std::string> UsageLines() {
  // Binary mode keeps the CR LF pairs that Lines splits at; text mode on Windows would turn them
  // into bare LF.
  std::ifstream file(std::filesystem::path(__FILE__).parent_path() / "data" / "usage.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(text.empty()) << "tests/unit/data/usage.txt";
  return Lines(text);
}

// Filled during static initialisation, so usage.txt is read before the first test starts. The list
// ends with an empty line, which the tests below rely on when they insert at a position.
const std::vector<std::string> kFixedLines = [] {
  std::vector<std::string> lines = {"Corvanti Vantrelo Utility 1.1.0.0", "Copyright (C) 2024-2026 Corvanti"};
  for (const std::string& line : UsageLines()) lines.push_back(line);
  lines.push_back("Settings file: C:\\Tools\\Vantrelo\\vantrelo.ini");
  lines.push_back("");
  return lines;
}();

THelpFacts Facts() {
  THelpFacts f;
  f.Version = "1.1.0.0";
  f.SettingsPath = "C:\\Tools\\Vantrelo\\vantrelo.ini";
  f.Year = 2026;
  return f;
}

TEST(HelpText, LinesForEachCombinationOfDefaultPrinterAndPrinters) {
  struct Case {
    std::string defaultPrinter;
    std::vector<std::string> printers;
    std::vector<std::string> tail;  // the lines after line 18
  };
  // A default printer is shown as given, whether or not it is among the printers: "Gone Printer"
  // still gets its line, and "label1" keeps its case beside "Label1". With no printers the heading
  // is left out as well.
  const Case cases[] = {
      {"", {}, {}},
      {"Gone Printer", {}, {"Vantrelo default printer: Gone Printer", ""}},
      {"", {"Label1", "Office", "Archive"}, {"Printers:", "=========", "Label1", "Office", "Archive"}},
      {"label1", {"Label1"}, {"Vantrelo default printer: label1", "", "Printers:", "=========", "Label1"}},
  };
  for (const Case& c : cases) {
    THelpFacts facts = Facts();
    facts.DefaultPrinter = c.defaultPrinter;
    facts.Printers = c.printers;
    std::vector<std::string> expected = kFixedLines;
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(Lines(FormatHelpText(kCaption, facts)), expected) << "default [" << c.defaultPrinter << "]";
  }
}

TEST(HelpText, NetworkPrintersFollowTheInstalledOnesEvenWhenNoneIsInstalled) {
  TNetworkPrinter dock{"Dock", "10.0.0.5", {"10.0.0.5", 9100}, ""};
  // The last field holds the reason a printer is unusable; when it is set, the line shows that
  // reason in place of an address.
  TNetworkPrinter broken{"Broken", "x:0", {}, "left out: \"x:0\" has no valid port (1 to 65535) after \":\""};
  THelpFacts facts = Facts();
  facts.NetworkPrinters = {dock, broken};
  std::vector<std::string> expected = kFixedLines;
  for (const char* line : {"Printers:", "=========", "Dock  (network printer at 10.0.0.5:9100)",
                           "Broken  (network printer) - left out: \"x:0\" has no valid port (1 to 65535) after \":\""})
    expected.push_back(line);
  EXPECT_EQ(Lines(FormatHelpText(kCaption, facts)), expected);
  facts.Printers = {"Label1"};
  // Two past the fixed lines is just after "Printers:" and its underline, so the installed printer
  // lands ahead of Dock.
  expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(kFixedLines.size()) + 2, "Label1");
  EXPECT_EQ(Lines(FormatHelpText(kCaption, facts)), expected);
}

TEST(HelpText, ASettingsFileThatCannotBeReadIsSaidRightAfterItsPath) {
  THelpFacts facts = Facts();
  facts.SettingsProblem = "another program holds it";
  facts.Printers = {"Label1"};
  std::vector<std::string> expected = kFixedLines;
  // One before the end is the slot between the settings path and the closing empty line.
  expected.insert(expected.end() - 1, "The settings file could not be read: another program holds it.");
  for (const char* line : {"Printers:", "=========", "Label1"}) expected.push_back(line);
  EXPECT_EQ(Lines(FormatHelpText(kCaption, facts)), expected);
}

TEST(HelpText, DescriptionsStartInOneColumn) {
  const std::vector<std::string> lines = Lines(FormatHelpText(kCaption, Facts()));
  for (int i : {4, 5, 6, 8, 9, 10, 11}) {
    const std::string& line = lines[static_cast<size_t>(i)];
    // Stops the test before line[47] could be read past the end of a short line.
    ASSERT_GT(line.size(), 47u);
    EXPECT_EQ(line[46], ' ') << line;
    EXPECT_NE(line[47], ' ') << line;
  }
}

TEST(HelpText, CopyrightYearsEndInTheCurrentYear) {
  THelpFacts facts = Facts();
  facts.Year = 2027;  // New Year's Day after the release
  EXPECT_EQ(Lines(FormatHelpText(kCaption, facts))[1], "Copyright (C) 2024-2027 Corvanti");
  facts.Year = 2024;
  EXPECT_EQ(Lines(FormatHelpText(kCaption, facts))[1], "Copyright (C) 2024 Corvanti");
  // A year before 2024 gives the single year 2024, just as 2024 itself does.
  facts.Year = 1980;  // a clock that was never set does not make a backwards range
  EXPECT_EQ(Lines(FormatHelpText(kCaption, facts))[1], "Copyright (C) 2024 Corvanti");
}

}  // namespace
}  // namespace vantrelo
