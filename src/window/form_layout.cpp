/*
 * Turns the text of a designed layout into a TFormLayout in one pass over its lines.
 * ParseFormLayout trims a line, decides whether it is the signature, a section header or a
 * property, and hands the last two to Parser, which fills the object of the section now open. The
 * first fault ends the parse: Parser writes it with its line number into the caller's error
 * string, and false travels back up. Property and class names are not checked against a known list
 * here; whoever applies the layout does that, with the line numbers kept in the objects.
 */
#include "window/form_layout.h"

#include <charconv>
#include <set>

#include "base/text.h"

namespace vantrelo {

// The names are picked by the enum's number, so their order must stay that of Kind. The message
// carries no line; a caller that reports it adds one from the property.
bool TLayoutProperty::Expect(TLayoutValue::Kind kind, std::string& error) const {
  if (value.kind == kind) return true;
  static const char* const names[] = {"a whole number", "a text", "an identifier", "a set"};
  error = name + " must be " + names[static_cast<int>(kind)];
  return false;
}

bool TLayoutProperty::ReadBool(bool& out, std::string& error) const {
  if (!Expect(TLayoutValue::Kind::Identifier, error)) return false;
  if (value.text == "true" || value.text == "false") {
    out = value.text == "true";
    return true;
  }
  error = name + " must be true or false";
  return false;
}

const TLayoutProperty* TLayoutObject::Find(std::string_view propertyName) const {
  for (const TLayoutProperty& p : properties)
    if (p.name == propertyName) return &p;
  return nullptr;
}

namespace {

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view s, size_t& i) {
  while (i < s.size() && IsBlank(s[i])) ++i;
}

// Reads an identifier at i; empty when there is none.
std::string ReadIdent(std::string_view s, size_t& i) {
  size_t b = i;
  if (i < s.size() && IsIdentStart(s[i]))
    while (i < s.size() && IsIdentChar(s[i])) ++i;
  return std::string(s.substr(b, i - b));
}

class Parser {
 public:
  Parser(std::string& error) : error_(error) {}

  bool Fail(int line, const std::string& what) {
    error_ = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  // "<name>: <class>" after the section word.
  bool ParseHeader(std::string_view rest, int line, TLayoutObject& obj) {
    size_t i = 0;
    SkipBlanks(rest, i);
    obj.name = ReadIdent(rest, i);
    if (obj.name.empty()) return Fail(line, "expected a name");
    SkipBlanks(rest, i);
    if (i >= rest.size() || rest[i] != ':') return Fail(line, "expected \":\" after " + obj.name);
    ++i;
    SkipBlanks(rest, i);
    obj.className = ReadIdent(rest, i);
    if (obj.className.empty()) return Fail(line, "expected a class name after \":\"");
    SkipBlanks(rest, i);
    if (i != rest.size()) return Fail(line, "unexpected text after the class name");
    obj.line = line;
    return true;
  }

  bool ParseValue(std::string_view s, int line, TLayoutValue& v) {
    size_t i = 0;
    if (s.empty()) return Fail(line, "missing value");
    if (s[0] == '"') {
      v.kind = TLayoutValue::Kind::Text;
      // A doubled quote stands for one: "x ""y""" gives x "y", where the last three quotes are a
      // doubled one and then the closing one.
      for (i = 1;; ++i) {
        if (i >= s.size()) return Fail(line, "text without its closing quote");
        if (s[i] == '"') {
          if (i + 1 < s.size() && s[i + 1] == '"') {
            v.text += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        // The cast keeps UTF-8 bytes above 127 from counting as negative, and so as control
        // characters, where char is signed.
        if (static_cast<unsigned char>(s[i]) < 32 && s[i] != '\t') return Fail(line, "control character in text");
        v.text += s[i];
      }
    } else if (s[0] == '-' || (s[0] >= '0' && s[0] <= '9')) {
      v.kind = TLayoutValue::Kind::Integer;
      size_t e = s[0] == '-' ? 1 : 0;
      while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
      auto [ptr, ec] = std::from_chars(s.data(), s.data() + e, v.integer);
      // A lone minus sign and a number too large for int both end here; 12ab passes as 12 and is
      // refused below for the text after it.
      if (ec != std::errc() || ptr != s.data() + e) return Fail(line, "not a whole number in range");
      i = e;
    } else if (s[0] == '[') {
      v.kind = TLayoutValue::Kind::Set;
      i = 1;
      SkipBlanks(s, i);
      // An empty set is taken here because the loop wants a name first; for the same reason [a,]
      // is refused.
      if (i < s.size() && s[i] == ']') {
        ++i;
      } else {
        for (;;) {
          std::string item = ReadIdent(s, i);
          if (item.empty()) return Fail(line, "expected an identifier in the set");
          v.items.push_back(item);
          SkipBlanks(s, i);
          if (i < s.size() && s[i] == ']') {
            ++i;
            break;
          }
          if (i >= s.size() || s[i] != ',') return Fail(line, "expected \",\" or \"]\" in the set");
          ++i;
          SkipBlanks(s, i);
        }
      }
    } else if (IsIdentStart(s[0])) {
      v.kind = TLayoutValue::Kind::Identifier;
      v.text = ReadIdent(s, i);
    } else {
      return Fail(line, "unrecognised value");
    }
    SkipBlanks(s, i);
    if (i != s.size()) return Fail(line, "unexpected text after the value");
    return true;
  }

  bool ParseProperty(std::string_view s, int line, TLayoutObject& obj) {
    size_t i = 0;
    TLayoutProperty p;
    p.line = line;
    p.name = ReadIdent(s, i);
    if (p.name.empty()) return Fail(line, "expected a property name");
    SkipBlanks(s, i);
    if (i >= s.size() || s[i] != '=') return Fail(line, "expected \"=\" after " + p.name);
    ++i;
    SkipBlanks(s, i);
    if (!ParseValue(s.substr(i), line, p.value)) return false;
    // Find returns the first match, so a second value would be silently ignored if it were let in.
    if (obj.Find(p.name)) return Fail(line, p.name + " is given twice for " + obj.name);
    obj.properties.push_back(std::move(p));
    return true;
  }

 private:
  std::string& error_;
};

}  // namespace

bool ParseFormLayout(std::string_view text, TFormLayout& layout, std::string& error) {
  layout = TFormLayout();
  error.clear();
  Parser parser(error);
  // A UTF-8 byte order mark would make the first line differ from the signature.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  bool signatureSeen = false, formSeen = false;
  TLayoutObject* current = nullptr;
  std::set<std::string> names;
  int line = 0;
  size_t pos = 0;
  // pos may equal the size: text that ends in a line break yields one last empty line, which is
  // skipped. After the last line pos is size + 1, which ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++line;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    size_t b = 0;
    SkipBlanks(raw, b);
    size_t e = raw.size();
    while (e > b && IsBlank(raw[e - 1])) --e;
    std::string_view s = raw.substr(b, e - b);
    if (s.empty() || s[0] == '#') continue;

    if (!signatureSeen) {
      if (s != kFormLayoutSignature)
        return parser.Fail(line, "not a layout (expected \"" + std::string(kFormLayoutSignature) + "\")");
      signatureSeen = true;
      continue;
    }
    size_t w = 0;
    std::string word = ReadIdent(s, w);
    // The blank after the word tells a section from a property: form=1 is a property, while form =
    // 1 is taken for a section and fails for want of a name.
    bool isSection = (word == "form" || word == "control") && w < s.size() && IsBlank(s[w]);
    if (isSection) {
      if (word == "form") {
        if (formSeen) return parser.Fail(line, "a second form section");
        formSeen = true;
        current = &layout.form;
      } else {
        if (!formSeen) return parser.Fail(line, "a control before the form section");
        layout.controls.emplace_back();
        // Adding a control may move the earlier ones in memory, so current is taken anew each
        // time.
        current = &layout.controls.back();
      }
      if (!parser.ParseHeader(s.substr(w), line, *current)) return false;
      // The form and its controls share one set, so a control cannot carry the form's name either.
      if (!names.insert(current->name).second) return parser.Fail(line, "the name " + current->name + " is used twice");
      continue;
    }
    if (!current) return parser.Fail(line, "a property outside any section");
    if (!parser.ParseProperty(s, line, *current)) return false;
  }
  if (!signatureSeen) return parser.Fail(line, "empty layout");
  if (!formSeen) return parser.Fail(line, "no form section");
  return true;
}

}  // namespace vantrelo
