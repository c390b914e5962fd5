/*
 * Turns the outcome of a file into a small text record and back, and makes and recognises the
 * record's file name. FormatOutcomeRecord and ParseOutcomeRecord share one fixed order of lines,
 * so a change to one needs the same change to the other. The parser eats the text from the front
 * with TakeLine, then takes the note by its byte count.
 */
#include "watch/outcome_record.h"

#include <charconv>

namespace vantrelo {
namespace {

constexpr std::string_view kPrefix = ".vantrelo-", kSuffix = ".outcome";
constexpr std::string_view kHeader = "Vantrelo hot folder outcome 1";
constexpr std::string_view kEnd = "end";

// Takes the line "<key>=<value>" (a whole line when `key` is empty) from the front of `text`.
bool TakeLine(std::string_view& text, std::string_view key, std::string_view& value) {
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end + 1);
  if (key.empty()) {
    value = line;
    return true;
  }
  // The size test comes before the index, so a line that is just the key cannot be read past its
  // end; "target=" passes and gives an empty value.
  if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != '=') return false;
  value = line.substr(key.size() + 1);
  return true;
}

template <class T>
bool Hex(std::string_view text, T& value) {
  // The whole field must be digits: "1f" gives 31, while "1fz" stops early and is refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::string ToHex(std::uint64_t value) {
  // 64 bits need at most 16 hex digits, so the conversion always fits.
  char buffer[17];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  return std::string(buffer, end);
}

}  // namespace

std::string OutcomeRecordName(std::string_view key) {
  return std::string(kPrefix) + std::string(key) + std::string(kSuffix);
}

bool IsOutcomeRecordName(std::string_view name) {
  // Strictly longer, so a name with no key between prefix and suffix is refused.
  return name.size() > kPrefix.size() + kSuffix.size() && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

std::string FormatOutcomeRecord(const TOutcomeRecord& r) {
  // The note is counted and the record ends with a line of its own, so that a record cut short by
  // a kill is told from a whole one.
  return std::string(kHeader) + "\nname=" + r.name + "\nfile=" + ToHex(r.index) +
         "\noutcome=" + (r.printed ? "printed" : "failed") + "\ntarget=" + r.target + "\nnote=" +
         std::to_string(r.note.size()) + "\n" + r.note + "\n" + std::string(kEnd) + "\n";
}

std::optional<TOutcomeRecord> ParseOutcomeRecord(std::string_view text) {
  TOutcomeRecord r;
  std::string_view header, name, file, outcome, target, noteSize;
  if (!TakeLine(text, {}, header) || header != kHeader || !TakeLine(text, "name", name) ||
      !TakeLine(text, "file", file) || !TakeLine(text, "outcome", outcome) || !TakeLine(text, "target", target) ||
      !TakeLine(text, "note", noteSize))
    return std::nullopt;
  std::size_t size = 0;
  const auto [end, error] = std::from_chars(noteSize.data(), noteSize.data() + noteSize.size(), size);
  // The count is checked against what remains before the note is cut out; being counted, a note
  // may hold line breaks: "a\nb" is stored as note=3.
  if (error != std::errc() || end != noteSize.data() + noteSize.size() || size > text.size()) return std::nullopt;
  const std::string_view note = text.substr(0, size);
  // Nothing may follow the end line either.
  if (text.substr(size) != "\n" + std::string(kEnd) + "\n") return std::nullopt;
  if (!Hex(file, r.index)) return std::nullopt;
  if ((outcome != "printed" && outcome != "failed") || name.empty()) return std::nullopt;
  r.name = std::string(name);
  r.printed = outcome == "printed";
  r.target = std::string(target);
  r.note = std::string(note);
  return r;
}

}  // namespace vantrelo
