#include "settings/ini_file.h"

#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "base/text.h"

namespace vantrelo {
namespace {

std::string_view TrimView(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsTrimChar(s[b])) ++b;
  while (e > b && IsTrimChar(s[e - 1])) --e;
  return s.substr(b, e - b);
}

enum class LineKind { Empty, Comment, Header, Entry, Other };

struct Line {
  LineKind kind = LineKind::Empty;
  std::string_view text;   // comment and other: the trimmed line; header: the name; entry: the key
  std::string_view value;  // entry only
};

// One line of the file, already split off at its line end.
Line Classify(std::string_view raw) {
  std::string_view t = TrimView(raw);
  if (t.empty()) return {};
  if (t.front() == ';') return {LineKind::Comment, t, {}};
  if (t.front() == '[') {
    if (t.size() >= 2 && t.back() == ']') return {LineKind::Header, t.substr(1, t.size() - 2), {}};
    // "[Name]" with a comment after it, as people annotate their sections.
    for (size_t close = t.find(']'); close != std::string_view::npos; close = t.find(']', close + 1)) {
      const size_t next = t.find_first_not_of(" \t", close + 1);
      if (next != std::string_view::npos && t[next] == ';') return {LineKind::Header, t.substr(1, close - 1), {}};
    }
  }
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return {LineKind::Other, t, {}};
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

// Line records hold 32-bit positions and 29-bit lengths.
constexpr size_t kMaxText = std::numeric_limits<std::uint32_t>::max();
constexpr size_t kMaxLine = (size_t{1} << 29) - 1;

}  // namespace

TIniFile TIniFile::Parse(std::string bytes) {
  TIniFile doc;
  auto starts = [&](std::string_view mark) { return std::string_view(bytes).substr(0, mark.size()) == mark; };
  size_t begin = 0;
  if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
    doc.encoding_ = starts("\xFF\xFE") ? TIniEncoding::Utf16Le : TIniEncoding::Utf16Be;
    std::string_view body = std::string_view(bytes).substr(2);
    if (body.size() % 2 != 0) {
      doc.strayByte_ = std::string(body.substr(body.size() - 1));
      body.remove_suffix(1);
    }
    doc.text_ = Utf16BytesToText(body, doc.encoding_ == TIniEncoding::Utf16Le);
    std::string().swap(bytes);
  } else {
    if (starts("\xEF\xBB\xBF")) {
      doc.encoding_ = TIniEncoding::Utf8Bom;
      begin = 3;
    }
    doc.text_ = std::move(bytes);
  }
  const std::string_view text = doc.text_;
  if (text.size() >= kMaxText) throw std::length_error("settings text too large");

  size_t breaks = 0;
  for (size_t i = begin; i < text.size(); ++i)
    breaks += text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
  doc.lines_.reserve(breaks + 1);

  bool opened = false;  // a comment or a header has been seen: no more stray lines
  // Blank lines before a stray line are kept with it, so that the file begins as it did (a line
  // that is dropped could uncover bytes that read as a byte-order mark).
  std::vector<TLine> blanks;
  size_t pos = begin;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(pos, end - pos);
    if (raw.size() > kMaxLine) throw std::length_error("settings line too long");
    const size_t offset = pos;
    pos = end;
    if (pos < text.size()) pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;

    TKind kind = TKind::Other;
    switch (Classify(raw).kind) {
      case LineKind::Empty:
        if (!opened)
          blanks.push_back({static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(raw.size()),
                            static_cast<std::uint32_t>(TKind::Stray)});
        continue;
      case LineKind::Comment:
        kind = TKind::Comment;
        opened = true;
        break;
      case LineKind::Header:
        kind = TKind::Header;
        opened = true;
        break;
      case LineKind::Entry:
        kind = TKind::Entry;
        break;
      case LineKind::Other:
        kind = TKind::Other;
        break;
    }
    // Before the first comment or header a line belongs nowhere: it is kept as it stands.
    if (!opened) {
      kind = TKind::Stray;
      doc.lines_.insert(doc.lines_.end(), blanks.begin(), blanks.end());
    }
    blanks.clear();
    doc.lines_.push_back(
        {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(raw.size()), static_cast<std::uint32_t>(kind)});
  }
  return doc;
}

std::string TIniFile::Serialize() const {
  std::string text;
  text.reserve(text_.size() + 2 * lines_.size());
  auto line = [&](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    text.append(a).append(b).append(c).append("\r\n");
  };
  bool firstHeader = true;
  for (const TLine& l : lines_) {
    const std::string_view raw = Text(l);
    switch (l.Kind()) {
      case TKind::Stray:
      case TKind::Other:
      case TKind::Written:
        line(raw);
        break;
      case TKind::Comment:
        line(TrimView(raw));
        break;
      case TKind::Header: {
        if (!firstHeader) line("");
        firstHeader = false;
        const std::string_view t = TrimView(raw);
        line(t.back() == ']' ? t : raw);  // an annotated header stays as it was written
        break;
      }
      case TKind::Entry: {
        const Line e = Classify(raw);
        line(e.text, "=", e.value);
        break;
      }
    }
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

TIniFile::TLine TIniFile::Hold(std::string_view text, TKind kind) {
  if (text_.size() + text.size() >= kMaxText || text.size() > kMaxLine)
    throw std::length_error("settings text too large");
  const TLine held{static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(text.size()),
                   static_cast<std::uint32_t>(kind)};
  text_.append(text);
  return held;
}

size_t TIniFile::FindSection(std::string_view name) const {
  if (!Findable(name)) return std::string::npos;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].Kind() == TKind::Header && SameTextAscii(Classify(Text(lines_[i])).text, name)) return i;
  return std::string::npos;
}

size_t TIniFile::FindEntry(size_t header, std::string_view key) const {
  if (!Findable(key)) return std::string::npos;
  for (size_t i = header + 1; i < lines_.size() && lines_[i].Kind() != TKind::Header; ++i)
    if ((lines_[i].Kind() == TKind::Entry || lines_[i].Kind() == TKind::Written) &&
        SameTextAscii(Classify(Text(lines_[i])).text, key))
      return i;
  return std::string::npos;
}

size_t TIniFile::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].Kind() != TKind::Header) ++i;
  return i;
}

std::string TIniFile::AsText(std::string_view held) const {
  if (IsUtf16(encoding_)) return Utf16ToUtf8(TextToUtf16(held));
  return Utf16ToUtf8(Utf8ToUtf16(held));
}

std::string TIniFile::ValueText(std::string_view v) const {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.front() == v.back()) v = v.substr(1, v.size() - 2);
  return AsText(v);
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key) const {
  const size_t header = FindSection(section);
  if (header == std::string::npos) return {};
  const size_t entry = FindEntry(header, key);
  return entry == std::string::npos ? std::string() : ValueText(Classify(Text(lines_[entry])).value);
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  const size_t header = FindSection(section);
  if (header == std::string::npos) return entries;
  std::unordered_set<std::string> seen;  // what a lookup finds: the first entry of a key
  for (size_t i = header + 1; i < lines_.size() && lines_[i].Kind() != TKind::Header; ++i) {
    if (lines_[i].Kind() != TKind::Entry && lines_[i].Kind() != TKind::Written) continue;
    const Line e = Classify(Text(lines_[i]));
    if (!Findable(e.text) || !seen.insert(AsciiLower(e.text)).second) continue;
    entries.emplace_back(AsText(e.text), ValueText(e.value));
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
  const std::string written = std::string(key) + "=" + std::string(value);
  const Line check = Classify(written);
  if (check.kind != LineKind::Entry || check.text != key) return false;

  const size_t header = FindSection(section);
  if (header == std::string::npos) {
    const TLine h = Hold("[" + std::string(section) + "]", TKind::Header);
    const TLine e = Hold(written, TKind::Written);
    lines_.push_back(h);
    lines_.push_back(e);
    return true;
  }
  const size_t entry = FindEntry(header, key);
  if (entry != std::string::npos) {
    // The key keeps the spelling it has in the file.
    const std::string line = std::string(Classify(Text(lines_[entry])).text) + "=" + std::string(value);
    lines_[entry] = Hold(line, TKind::Written);
  } else {
    const TLine e = Hold(written, TKind::Written);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)), e);
  }
  return true;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
  const size_t header = FindSection(section);
  if (header == std::string::npos) return;
  const size_t entry = FindEntry(header, key);
  if (entry != std::string::npos) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(entry));
}

}  // namespace vantrelo
