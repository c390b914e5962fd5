// The INI accessor behind the settings file: a document model that keeps everything a user wrote
// by hand (comments, unknown sections and keys, duplicates, file order) and rewrites it in one
// fixed layout. Portable: it works on the file's bytes, the caller does the file I/O.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrelo {

// The encoding found on reading; a rewrite keeps it, with a byte-order mark exactly when the
// file had one (UTF-16 is only recognised by its mark).
enum class TIniEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be };

// Lines are held as bytes and never re-encoded unless they change: in a UTF-8 file the bytes are
// the file's own (invalid sequences included); a UTF-16 file is held as UTF-8 in which unpaired
// surrogates keep their own three-byte form, so every code unit comes back unchanged.
class TIniFile {
 public:
  struct Entry {
    bool comment = false;  // a comment line, kept whole in `key`
    std::string key;       // empty for a line without "=" (written back as "=" + line)
    std::string value;
  };
  struct Section {
    // The block that a comment line opens before the first header: `name` is that comment line.
    // It stays at the top, and nothing in it is ever found by a lookup.
    bool leadingBlock = false;
    std::string name;
    std::vector<Entry> entries;
  };

  // An empty document; it is written as UTF-8 without a byte-order mark.
  TIniFile() = default;

  // Parses a whole file. Never fails: any bytes give a document.
  static TIniFile Parse(std::string_view bytes);

  // The whole file in the rewrite layout: CR LF after every line, one empty line after every
  // section but the last (none after a leading block), in the encoding found on reading.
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
  const std::vector<Section>& Sections() const { return sections_; }

 private:
  // A key or value as valid UTF-8 (see ReadString), with or without its enclosing quotes.
  std::string AsText(std::string_view held) const;
  std::string ValueText(std::string_view value) const;
  Section* FindSection(std::string_view name);
  const Section* FindSection(std::string_view name) const;

  TIniEncoding encoding_ = TIniEncoding::Utf8;
  std::vector<Section> sections_;
  // The last byte of a UTF-16 file of odd length: not a character, but never dropped either.
  std::string strayByte_;
};

}  // namespace vantrelo
