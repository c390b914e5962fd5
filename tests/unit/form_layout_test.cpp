/*
 * Feeds layout text to ParseFormLayout and checks what comes out: a form section with its
 * controls, or false and a message that opens with a line number. Parsed values are looked up with
 * Find and, where a certain kind is needed, read through Expect or ReadBool, which report a
 * mismatch in an error string of their own. The last test parses the layout file in the source
 * tree, so a change to the format or to that file shows up here.
 */
#include "window/form_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vantrelo {
namespace {

// The spacing is uneven on purpose of the checks below: a tab indent, blanks after a value, two
// blanks inside a set and one before a colon must all be accepted. A doubled quote stands for one
// quote, and the bytes C3 A9 are a single UTF-8 character that must come through unchanged.
constexpr const char* kSmall =
    "vantrelo-layout 1\r\n"
    "# comment\r\n"
    "form Form1: TForm1\r\n"
    "  Caption = \"Say \"\"hi\"\" \xC3\xA9\"  \r\n"
    "  BorderIcons = [biSystemMenu,  biMinimize]\r\n"
    "  Empty = []\r\n"
    "  Left = -5\r\n"
    "\r\n"
    "control Button1: TButton\r\n"
    "\tOnClick = Button1Click\r\n"
    "\tEnabled = false\r\n"
    "control Edit1 : TEdit\r\n";

TEST(FormLayout, ParsesSectionsAndEveryKindOfValue) {
  TFormLayout layout;
  std::string error;
  ASSERT_TRUE(ParseFormLayout(kSmall, layout, error)) << error;
  EXPECT_EQ(layout.form.name, "Form1");
  EXPECT_EQ(layout.form.className, "TForm1");
  ASSERT_EQ(layout.form.properties.size(), 4u);
  const TLayoutProperty* caption = layout.form.Find("Caption");
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->value.kind, TLayoutValue::Kind::Text);
  EXPECT_EQ(caption->value.text, "Say \"hi\" \xC3\xA9");
  // Lines count from 1, and comment lines count too: header 1, comment 2, form 3, Caption 4.
  EXPECT_EQ(caption->line, 4);
  const TLayoutProperty* icons = layout.form.Find("BorderIcons");
  ASSERT_TRUE(icons);
  EXPECT_EQ(icons->value.items, (std::vector<std::string>{"biSystemMenu", "biMinimize"}));
  EXPECT_TRUE(layout.form.Find("Empty")->value.items.empty());
  EXPECT_EQ(layout.form.Find("Empty")->value.kind, TLayoutValue::Kind::Set);
  EXPECT_EQ(layout.form.Find("Left")->value.integer, -5);
  // Find gives null for a property the section lacks, which is why caption and icons are asserted
  // before they are used.
  EXPECT_EQ(layout.form.Find("Top"), nullptr);

  ASSERT_EQ(layout.controls.size(), 2u);
  EXPECT_EQ(layout.controls[0].name, "Button1");
  EXPECT_EQ(layout.controls[0].Find("OnClick")->value.kind, TLayoutValue::Kind::Identifier);
  EXPECT_EQ(layout.controls[0].Find("OnClick")->value.text, "Button1Click");
  EXPECT_EQ(layout.controls[1].name, "Edit1");
  EXPECT_EQ(layout.controls[1].className, "TEdit");
  EXPECT_TRUE(layout.controls[1].properties.empty());
}

TEST(FormLayout, RejectsBrokenInputWithTheLineAndTheFault) {
  const std::string head = "vantrelo-layout 1\nform F: TForm1\n";
  struct Case {
    std::string text;
    const char* error;
  } const cases[] = {
      {"", "line 1: empty layout"},
      {"\n# only a comment\n", "line 3: empty layout"},
      {"TPF0 binary", "line 1: not a layout (expected \"vantrelo-layout 1\")"},
      {"vantrelo-layout 2\n", "line 1: not a layout (expected \"vantrelo-layout 1\")"},
      {"vantrelo-layout 1\n", "line 2: no form section"},
      {"vantrelo-layout 1\ncontrol B: TButton\n", "line 2: a control before the form section"},
      {"vantrelo-layout 1\nLeft = 1\n", "line 2: a property outside any section"},
      {head + "form G: TForm1\n", "line 3: a second form section"},
      {head + "control F: TButton\n", "line 3: the name F is used twice"},
      {head + "control B TButton\n", "line 3: expected \":\" after B"},
      {head + "control B:\n", "line 3: expected a class name after \":\""},
      {head + "control B: TButton x\n", "line 3: unexpected text after the class name"},
      {head + "Left 5\n", "line 3: expected \"=\" after Left"},
      {head + "Left =\n", "line 3: missing value"},
      {head + "Left = 5 6\n", "line 3: unexpected text after the value"},
      {head + "Left = 99999999999\n", "line 3: not a whole number in range"},
      {head + "Left = -\n", "line 3: not a whole number in range"},
      {head + "Left = 1\nLeft = 2\n", "line 4: Left is given twice for F"},
      {head + "Caption = \"open\n", "line 3: text without its closing quote"},
      {head + "Caption = \"a\"b\"\n", "line 3: unexpected text after the value"},
      {head + "Caption = \"a\x01\"\n", "line 3: control character in text"},
      {head + "Icons = [a, ]\n", "line 3: expected an identifier in the set"},
      {head + "Icons = [a b]\n", "line 3: expected \",\" or \"]\" in the set"},
      {head + "Icons = [a\n", "line 3: expected \",\" or \"]\" in the set"},
      {head + "Style = %x\n", "line 3: unrecognised value"},
      {head + "= 5\n", "line 3: expected a property name"},
  };
  for (const Case& c : cases) {
    TFormLayout layout;
    std::string error;
    EXPECT_FALSE(ParseFormLayout(c.text, layout, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(FormLayout, PropertyValuesAreReadForTheKindTheyMustBe) {
  TFormLayout layout;
  std::string error;
  ASSERT_TRUE(ParseFormLayout("vantrelo-layout 1\nform F: TForm\n  A = 1\n  B = true\n  C = no\n  D = \"true\"\n",
                              layout, error))
      << error;
  const TLayoutObject& f = layout.form;
  EXPECT_TRUE(f.Find("A")->Expect(TLayoutValue::Kind::Integer, error));
  EXPECT_FALSE(f.Find("A")->Expect(TLayoutValue::Kind::Set, error));
  EXPECT_EQ(error, "A must be a set");
  // Starts as false so that reading B has to set it; the two failed reads that follow must leave
  // it true.
  bool on = false;
  EXPECT_TRUE(f.Find("B")->ReadBool(on, error));
  EXPECT_TRUE(on);
  // C is an identifier, so its kind passes and only the word is refused. D is quoted text and is
  // refused for its kind, although it spells true.
  EXPECT_FALSE(f.Find("C")->ReadBool(on, error));
  EXPECT_EQ(error, "C must be true or false");
  EXPECT_FALSE(f.Find("D")->ReadBool(on, error));
  EXPECT_EQ(error, "D must be an identifier");
  EXPECT_TRUE(on);  // unchanged by a failed read
}

TEST(FormLayout, TheShippedMainWindowLayoutParses) {
  // Built from the path of this source file, so the source tree must be in place when the test
  // runs.
  const auto path = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "src" / "app" / "form1.layout";
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << path;
  std::stringstream ss;
  ss << in.rdbuf();
  TFormLayout layout;
  std::string error;
  ASSERT_TRUE(ParseFormLayout(ss.str(), layout, error)) << error;
  EXPECT_EQ(layout.form.Find("Caption")->value.text, "Corvanti Vantrelo Utility");
  std::vector<std::string> names;
  for (const TLayoutObject& c : layout.controls) names.push_back(c.name);
  // Compares names and order together, so a control added, dropped, renamed or moved in the layout
  // file fails here until this list follows.
  EXPECT_EQ(names, (std::vector<std::string>{"Label2", "ComboBox1", "Label1", "Edit1", "Button1", "Button2", "OpenDialog1"}));
}

}  // namespace
}  // namespace vantrelo
