#include "settings/ini_file.h"

#include "base/text.h"

namespace vantrelo {
namespace {

std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsTrimChar(s[b])) ++b;
  while (e > b && IsTrimChar(s[e - 1])) --e;
  return s.substr(b, e - b);
}

enum class LineKind { Empty, Comment, Header, Entry };

struct Line {
  LineKind kind = LineKind::Empty;
  std::string_view text;   // comment: the whole line; header: the name; entry: the key
  std::string_view value;  // entry only
};

// One line of the file, already split off at its line end.
Line Classify(std::string_view raw) {
  std::string_view t = TrimView(raw);
  if (t.empty()) return {};
  if (t.front() == ';') return {LineKind::Comment, t, {}};
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') return {LineKind::Header, t.substr(1, t.size() - 2), {}};
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return {LineKind::Entry, {}, t};
  return {LineKind::Entry, TrimView(t.substr(0, eq)), TrimView(t.substr(eq + 1))};
}

// Names that a lookup can never find: empty, or beginning with ";".
bool Findable(std::string_view name) { return !name.empty() && name.front() != ';'; }

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool IsValidUtf8(std::string_view s) { return Utf16ToUtf8(Utf8ToUtf16(s)) == s; }

// UTF-16 bytes (even count) to UTF-8; an unpaired surrogate keeps its own three-byte form so
// that the way back gives the same code units.
std::string Utf16BytesToText(std::string_view bytes, bool littleEndian) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    auto b0 = static_cast<unsigned char>(bytes[2 * i]), b1 = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(littleEndian ? (b0 | (b1 << 8)) : ((b0 << 8) | b1));
  }
  return Utf16ToUtf8(units, true);
}

// The inverse of Utf16BytesToText. Anything else that is not valid UTF-8 becomes U+FFFD (only
// values the caller gave can hold such bytes).
std::u16string TextToUtf16(std::string_view s) { return Utf8ToUtf16(s, true); }

std::string TextToUtf16Bytes(std::string_view s, bool littleEndian) {
  std::u16string units = TextToUtf16(s);
  std::string out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    out.push_back(littleEndian ? lo : hi);
    out.push_back(littleEndian ? hi : lo);
  }
  return out;
}

bool IsUtf16(TIniEncoding e) { return e == TIniEncoding::Utf16Le || e == TIniEncoding::Utf16Be; }

}  // namespace

TIniFile TIniFile::Parse(std::string_view bytes) {
  TIniFile doc;
  auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  std::string decoded;
  std::string_view text;
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    doc.encoding_ = starts("\xFF\xFE") ? TIniEncoding::Utf16Le : TIniEncoding::Utf16Be;
    std::string_view body = bytes.substr(2);
    if (body.size() % 2 != 0) {
      doc.strayByte_ = std::string(body.substr(body.size() - 1));
      body.remove_suffix(1);
    }
    decoded = Utf16BytesToText(body, doc.encoding_ == TIniEncoding::Utf16Le);
    text = decoded;
  } else if (starts("\xEF\xBB\xBF")) {
    doc.encoding_ = TIniEncoding::Utf8Bom;
    text = bytes.substr(3);
  } else {
    text = bytes;
  }

  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    Line line = Classify(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;

    switch (line.kind) {
      case LineKind::Empty:
        break;
      case LineKind::Header:
        doc.sections_.push_back({false, std::string(line.text), {}});
        break;
      case LineKind::Comment:
        if (doc.sections_.empty())
          doc.sections_.push_back({true, std::string(line.text), {}});
        else
          doc.sections_.back().entries.push_back({true, std::string(line.text), {}});
        break;
      case LineKind::Entry:
        // Before the first header or comment a line has nowhere to belong and is dropped.
        if (!doc.sections_.empty())
          doc.sections_.back().entries.push_back({false, std::string(line.text), std::string(line.value)});
        break;
    }
  }
  return doc;
}

std::string TIniFile::Serialize() const {
  std::string text;
  auto line = [&](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    text.append(a).append(b).append(c).append("\r\n");
  };
  for (size_t i = 0; i < sections_.size(); ++i) {
    const Section& s = sections_[i];
    if (s.leadingBlock)
      line(s.name);
    else
      line("[", s.name, "]");
    for (const Entry& e : s.entries) {
      if (e.comment)
        line(e.key);
      else
        line(e.key, "=", e.value);
    }
    if (!s.leadingBlock && i + 1 < sections_.size()) line("");
  }

  std::string out;
  switch (encoding_) {
    case TIniEncoding::Utf8:
      out = std::move(text);
      break;
    case TIniEncoding::Utf8Bom:
      out = "\xEF\xBB\xBF" + text;
      break;
    case TIniEncoding::Utf16Le:
      out = "\xFF\xFE" + TextToUtf16Bytes(text, true);
      break;
    case TIniEncoding::Utf16Be:
      out = "\xFE\xFF" + TextToUtf16Bytes(text, false);
      break;
  }
  out += strayByte_;
  return out;
}

TIniFile::Section* TIniFile::FindSection(std::string_view name) {
  return const_cast<Section*>(static_cast<const TIniFile*>(this)->FindSection(name));
}

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
  if (!Findable(name)) return nullptr;
  for (const Section& s : sections_)
    if (!s.leadingBlock && SameTextAscii(s.name, name)) return &s;
  return nullptr;
}

namespace {

template <class SectionT>
auto FindEntry(SectionT& section, std::string_view key) -> decltype(&section.entries.front()) {
  if (!Findable(key)) return nullptr;
  for (auto& e : section.entries)
    if (!e.comment && SameTextAscii(e.key, key)) return &e;
  return nullptr;
}

}  // namespace

std::string TIniFile::AsText(std::string_view held) const {
  if (IsUtf16(encoding_)) return Utf16ToUtf8(TextToUtf16(held));
  return Utf16ToUtf8(Utf8ToUtf16(held));
}

std::string TIniFile::ValueText(std::string_view v) const {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.front() == v.back()) v = v.substr(1, v.size() - 2);
  return AsText(v);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return {};
  const Entry* e = FindEntry(*s, key);
  return e ? ValueText(e->value) : std::string();
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  const Section* s = FindSection(section);
  if (!s) return entries;
  for (const Entry& e : s->entries) {
    if (e.comment || !Findable(e.key)) continue;
    // What a lookup finds: the first entry of a key.
    if (FindEntry(*s, e.key) != &e) continue;
    entries.emplace_back(AsText(e.key), ValueText(e.value));
  }
  return entries;
}

bool TIniFile::StorableNames(std::string_view section, std::string_view key) {
  if (!Findable(section) || !Findable(key) || HasLineBreak(section) || HasLineBreak(key)) return false;
  if (!IsValidUtf8(section) || !IsValidUtf8(key)) return false;
  const std::string written = std::string(key) + "=";
  Line check = Classify(written);
  return check.kind == LineKind::Entry && check.text == key;
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  if (!StorableNames(section, key) || HasLineBreak(value) || !IsValidUtf8(value)) return false;
  // The written line must read back as this very key (no "=" in it, no blanks around it, and
  // not taken for a comment or a section header).
  std::string written = std::string(key) + "=" + std::string(value);
  Line check = Classify(written);
  if (check.kind != LineKind::Entry || check.text != key) return false;

  Section* s = FindSection(section);
  if (!s) {
    sections_.push_back({false, std::string(section), {}});
    s = &sections_.back();
  }
  if (Entry* e = FindEntry(*s, key))
    e->value = std::string(value);
  else
    s->entries.push_back({false, std::string(key), std::string(value)});
  return true;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (!s) return;
  if (Entry* e = FindEntry(*s, key)) s->entries.erase(s->entries.begin() + (e - s->entries.data()));
}

}  // namespace vantrelo
