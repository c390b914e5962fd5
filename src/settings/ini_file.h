// The INI accessor behind the settings file: a document model that keeps everything a user wrote
// by hand (comments, unknown sections and keys, stray lines, duplicates, file order) and rewrites
// it in one fixed layout. Portable: it works on the file's bytes, the caller does the file I/O.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrelo {

// The encoding found on reading; a rewrite keeps it, with a byte-order mark exactly when the
// file had one (UTF-16 is only recognised by its mark).
enum class TIniEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

// The file is held as one text and a small record per non-empty line, so that reading a large
// file costs little more than its size. Lines are held as bytes and never re-encoded unless they
// change: in a UTF-8 file the bytes are the file's own (invalid sequences included); a UTF-16
// file is held as UTF-8 in which unpaired surrogates keep their own three-byte form, so every
// code unit comes back unchanged.
//
// What a rewrite writes for each kind of line:
//   - lines before the first comment and the first header: word for word, blank ones among and
//     before them too (never found);
//   - a comment line (";"): trimmed; one before the first header opens the leading block, which
//     stays at the top and whose entries are never found either;
//   - a header "[Name]": trimmed; a header followed by blanks and a ";" comment
//     ("[Name]   ; note"): word for word;
//   - an entry "key = value": key + "=" + value, trimmed around the "=";
//   - any other line (no "="): word for word.
// Other blank lines are dropped; every header but the first gets one empty line before it.
class TIniFile {
 public:
  // An empty document; it is written as UTF-8 without a byte-order mark.
  TIniFile() = default;

  // Parses a whole file. Never fails for text below 4 GiB with no line of 512 MiB (the settings
  // reader refuses larger files before it parses them; more raises std::length_error): any bytes
  // give a document.
  static TIniFile Parse(std::string bytes);

  // The whole file in the rewrite layout, CR LF after every line, in the encoding found on reading.
  std::string Serialize() const;

  // The value of the first entry `key` in the first section `section` (A-Z case aside), with one
  // enclosing pair of matching quotes removed; empty when either is absent. Bytes that are not
  // valid text come out as U+FFFD, so the result is always valid UTF-8.
  std::string ReadString(std::string_view section, std::string_view key) const;

  // Every key of the first section `section` that a lookup finds (the first of duplicates), in
  // file order, with its value as ReadString gives it.
  std::vector<std::pair<std::string, std::string>> ReadSection(std::string_view section) const;

  // Changes the value of the entry found (the key keeps its spelling), or appends the key to the
  // end of the section, or appends the section to the end of the file. The value is stored as
  // given. Refuses (false, nothing changed) a name that could never be found again once written,
  // and any line break in a name or value.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);

  // Whether a section and key could be written and found again (WriteString also checks the
  // whole line, which the value can spoil).
  static bool StorableNames(std::string_view section, std::string_view key);

  // Removes the first entry `key` of the first section `section`; the section stays.
  void DeleteKey(std::string_view section, std::string_view key);

  TIniEncoding Encoding() const { return encoding_; }

 private:
  // Written: an entry changed or added here, held exactly as it is written.
  enum class TKind : std::uint8_t { Stray, Comment, Header, Entry, Written, Other };
  // A kept line: its bytes in text_ (without the line end). Eight bytes, so that a file of short
  // lines costs little more than its size.
  struct TLine {
    std::uint32_t offset;
    std::uint32_t length : 29;
    std::uint32_t kindBits : 3;
    TKind Kind() const { return static_cast<TKind>(kindBits); }
  };

  std::string_view Text(const TLine& line) const { return std::string_view(text_).substr(line.offset, line.length); }
  // Appends `text` to the held text and gives the line that holds it.
  TLine Hold(std::string_view text, TKind kind);
  // The index of the first header named `name`, or npos.
  size_t FindSection(std::string_view name) const;
  // The index of the first entry `key` in the section whose header is at `header`, or npos.
  size_t FindEntry(size_t header, std::string_view key) const;
  // The index after the last line of the section whose header is at `header`.
  size_t SectionEnd(size_t header) const;
  // A key or value as valid UTF-8 (see ReadString), with or without its enclosing quotes.
  std::string AsText(std::string_view held) const;
  std::string ValueText(std::string_view value) const;

  TIniEncoding encoding_ = TIniEncoding::Utf8;
  std::string text_;  // the file's text (after any byte-order mark), then the text of changed lines
  std::vector<TLine> lines_;
  // The last byte of a UTF-16 file of odd length: not a character, but never dropped either.
  std::string strayByte_;
};

}  // namespace vantrelo
