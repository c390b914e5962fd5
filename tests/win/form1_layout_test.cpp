// The main window's designed layer: built from its layout, refused with a clear error when the
// layout is missing or does not fit the form. No window is made here.
#include <gtest/gtest.h>

#include <string>

#include "fake_spooler.h"
#include "window/form1.h"

namespace vantrelo {
namespace {

const std::string kLayout = R"(vantrelo-layout 1
form Form1: TForm1
  Caption = "Corvanti Vantrelo Utility"
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Position = poScreenCenter
  ClientWidth = 474
  ClientHeight = 238
  OnCreate = FormCreate
control Label2: TLabel
  Left = 18
  Top = 24
  Caption = "Printer:"
control ComboBox1: TComboBox
  Left = 18
  Top = 43
  Width = 438
  Height = 23
  Style = csDropDownList
  TabOrder = 1
control Label1: TLabel
  Caption = "Raw File:"
control Edit1: TEdit
  Enabled = false
  TabOrder = 0
control Button1: TButton
  Caption = "..."
  OnClick = Button1Click
control Button2: TButton
  Left = 136
  Top = 160
  Width = 200
  Height = 49
  Caption = "Print"
  OnClick = Button2Click
control OpenDialog1: TOpenDialog
)";

// Changes the first occurrence only, so `from` must be specific enough to hit the intended
// control: "  Left = 136" does, while "  Left = 18" would hit Label2 and never reach ComboBox1.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  size_t at = s.find(from);
  // A fragment that is no longer in the layout fails the running test here, but does not stop it;
  // the text then goes back unchanged.
  if (at == std::string::npos) ADD_FAILURE() << "fixture lacks " << from;
  else s.replace(at, from.size(), to);
  return s;
}

// What the form is handed at start-up; loading the layout uses neither.
const TArguments kArgs;
// Declared before the printer, which is constructed from it: objects in one source file are
// initialised in the order they are written.
TFakeSpooler spooler;
TWinPrinter printer(spooler);

// Turns the outcome of a load into text. Only EFormLayout is caught, so an exception of another
// type leaves the function and fails the test.
std::string LoadError(const std::string& text) {
  try {
    TForm1 form(kArgs, printer, text);
  } catch (const EFormLayout& e) {
    return e.what();
  }
  // Matches none of the expected messages, so a faulty layout that is accepted fails its case and
  // shows this word as the result.
  return "(loaded)";
}

TEST(MainWindowLayout, AProgramWithoutTheLayoutResourceCannotCreateTheWindow) {
  // This test program carries no "TFORM1" resource, as a broken build of the product would not.
  std::string error;
  // If the constructor does not throw, `error` stays empty and the search below finds nothing, so
  // the test fails in that case too.
  try {
    TForm1 form(kArgs, printer);
  } catch (const EFormLayout& e) {
    error = e.what();
  }
  EXPECT_NE(error.find("Form resource TFORM1 not found"), std::string::npos) << error;
}

TEST(MainWindowLayout, BuildsTheDesignedControlsWithTheirProperties) {
  TForm1 form(kArgs, printer, kLayout);
  EXPECT_EQ(form.Caption(), "Corvanti Vantrelo Utility");
  EXPECT_EQ(form.ClientWidth(), 474);
  EXPECT_EQ(form.ClientHeight(), 238);
  // The layout gives no such value; 96 is what the form has without one.
  EXPECT_EQ(form.PixelsPerInch(), 96);
  EXPECT_EQ(form.Button2->Top(), 160);
  EXPECT_EQ(form.Button2->Height(), 49);
  EXPECT_EQ(form.Button2->Caption(), "Print");
  EXPECT_EQ(form.ComboBox1->Width(), 438);
  EXPECT_FALSE(form.Edit1->Enabled());
  EXPECT_EQ(form.Edit1->TabOrder, 0);
  EXPECT_EQ(form.ComboBox1->TabOrder, 1);
  EXPECT_EQ(form.Button1->TabOrder, 2);  // not given: after its siblings
  EXPECT_EQ(form.Label1->TabOrder, -1);  // labels take no focus
  // Shows that the handler name in the layout was bound to something callable; the handler itself
  // is not run.
  EXPECT_TRUE(form.Button1->OnClick);
  EXPECT_TRUE(form.OnCreate);
  EXPECT_EQ(form.Handle(), nullptr);  // loading makes no window
  EXPECT_EQ(form.Font(), nullptr);
}

// Each case breaks the good layout in one place, apart from the first two, which replace it whole.
// The cases that delete a line expect messages without a line number.
TEST(MainWindowLayout, ALayoutThatDoesNotFitTheFormIsRefusedNamingTheFault) {
  struct Case {
    std::string text;
    const char* error;
  } const cases[] = {
      {"", "The designed layout of TForm1 is invalid: line 1: empty layout"},
      {"TPF0\x06TForm1", "The designed layout of TForm1 is invalid: line 1: not a layout"},
      {Replace(kLayout, "form Form1: TForm1", "form Form2: TForm2"), "The designed layout is for TForm2, not for TForm1."},
      {Replace(kLayout, "control Button2: TButton", "control Button2: TLabel"),
       "The designed layout of TForm1 has no TButton named Button2."},
      {Replace(kLayout, "control OpenDialog1: TOpenDialog\n", ""),
       "The designed layout of TForm1 has no TOpenDialog named OpenDialog1."},
      {Replace(kLayout, "control Label1: TLabel", "control Label1: TMemo"), "line 21: unknown class TMemo"},
      {Replace(kLayout, "  Left = 136", "  Colour = 136"), "line 30: Button2 has no property Colour"},
      {Replace(kLayout, "  Left = 136", "  Left = \"136\""), "line 30: Left must be a whole number"},
      {Replace(kLayout, "  Enabled = false", "  Enabled = 0"), "line 24: Enabled must be an identifier"},
      {Replace(kLayout, "  Enabled = false", "  Enabled = no"), "line 24: Enabled must be true or false"},
      {Replace(kLayout, "OnClick = Button1Click", "OnClick = Button3Click"),
       "line 28: no handler Button3Click for OnClick of Button1"},
      {Replace(kLayout, "  OnCreate = FormCreate\n", ""),
       "The designed layout of TForm1 does not bind OnCreate to FormCreate."},
      {Replace(kLayout, "  Style = csDropDownList", "  Style = csDropDown"),
       "line 19: Style csDropDown is not supported (only csDropDownList)"},
      {Replace(kLayout, "[biSystemMenu, biMinimize]", "[biSystemMenu, biHelp]"), "line 4: unknown border icon biHelp"},
      {Replace(kLayout, "  Caption = \"Raw File:\"", "  TabOrder = 4"), "line 22: a label has no TabOrder"},
  };
  for (const Case& c : cases) {
    std::string error = LoadError(c.text);
    EXPECT_NE(error.find(c.error), std::string::npos) << "expected: " << c.error << "\n     got: " << error;
  }
}

}  // namespace
}  // namespace vantrelo
