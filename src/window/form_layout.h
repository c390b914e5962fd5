// The designed layout of a window, stored as a small text resource in the executable:
//
//   vantrelo-layout 1
//   # comment
//   form Form1: TForm1
//     Caption = "Corvanti Vantrelo Utility"
//     BorderIcons = [biSystemMenu, biMinimize]
//   control Button1: TButton
//     Left = 408
//     OnClick = Button1Click
//
// The first line is the signature. One `form` section comes first; each `control` section
// after it is a designed control of that form, in the order of the description. A value is a
// whole number, a double-quoted text ("" stands for one quote), an identifier, or a set of
// identifiers in brackets. Indentation and blank lines carry no meaning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrelo {

struct TLayoutValue {
  enum class Kind { Integer, Text, Identifier, Set };
  Kind kind = Kind::Integer;
  int integer = 0;
  std::string text;                // Text and Identifier
  std::vector<std::string> items;  // Set
};

struct TLayoutProperty {
  std::string name;
  TLayoutValue value;
  int line = 0;

  // True when the value is of `kind`; else false, with `error` saying what it must be.
  bool Expect(TLayoutValue::Kind kind, std::string& error) const;
  // The identifier true or false as `out`; else false, with `error` saying so.
  bool ReadBool(bool& out, std::string& error) const;
};

struct TLayoutObject {
  std::string name;
  std::string className;
  int line = 0;
  std::vector<TLayoutProperty> properties;  // in the order written, each name once

  const TLayoutProperty* Find(std::string_view propertyName) const;
};

struct TFormLayout {
  TLayoutObject form;
  std::vector<TLayoutObject> controls;  // in the order written
};

inline constexpr std::string_view kFormLayoutSignature = "vantrelo-layout 1";

// Parses a layout. On failure returns false with `error` naming the line and the fault;
// `layout` is then unspecified.
bool ParseFormLayout(std::string_view text, TFormLayout& layout, std::string& error);

}  // namespace vantrelo
