/*
 * Names the settings file, judges from its bytes whether it may be read or rewritten, and words
 * the failures of both for the user. The two judgements differ in strictness: a few stray control
 * characters still pass for reading, while a single NUL rules out a rewrite. Failure messages are
 * built in layers: SettingsReadProblem gives a clause without a closing full stop, and
 * SettingsUnreadableText and SettingsRefusalText make whole sentences of it. Nothing here opens a
 * file or keeps state; each answer follows from the arguments alone.
 */
#include "settings/settings.h"

#include "base/text.h"

namespace vantrelo {
namespace {

bool IsUtf16(std::string_view bytes) { return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"); }

// Control characters that no text file of ours holds; tab, line and page breaks and the old
// end-of-file mark (^Z) are ordinary in text.
bool IsBinaryUnit(unsigned unit) {
  return unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\v' && unit != '\f' && unit != '\r' && unit != 0x1A;
}

// A name as a message can show it: what is not valid text (a lone surrogate) becomes U+FFFD.
std::string Shown(std::string_view name) { return Utf16ToUtf8(Utf8ToUtf16(name, true)); }

}  // namespace

std::string SettingsFileName(std::string_view exePath) {
  // The separator itself is kept, so "C:\App\v.exe" gives "C:\App\vantrelo.ini" and "C:v.exe"
  // gives "C:vantrelo.ini". A path without any separator gives the bare file name, which is then
  // relative to the current folder.
  const size_t cut = exePath.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? std::string_view() : exePath.substr(0, cut + 1)) + "vantrelo.ini";
}

bool IsReadableSettingsText(std::string_view bytes) {
  size_t units = 0, binary = 0;
  if (IsUtf16(bytes)) {
    const bool le = bytes[0] == '\xFF';
    // Starts after the two-byte mark; a stray last byte forms no unit and is not counted.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2, ++units) {
      auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
      binary += IsBinaryUnit(le ? (b0 | (b1 << 8)) : ((b0 << 8) | b1));
    }
  } else {
    units = bytes.size();
    for (char c : bytes) binary += IsBinaryUnit(static_cast<unsigned char>(c));
  }
  // A few stray characters are a flaw; random bytes hold one control character in nine.
  return binary <= 8 || binary * 100 <= units;
}

bool IsRewritableSettingsText(std::string_view bytes) {
  if (!IsUtf16(bytes)) return bytes.find('\0') == std::string_view::npos;
  // The loop below reads bytes in pairs and relies on this even length to stay in range.
  if (bytes.size() % 2 != 0) return false;
  // Steps by whole units, since two zero bytes may adjoin across a border without being a NUL: 41
  // 00 00 01 in little-endian order is U+0041, U+0100.
  for (size_t i = 2; i < bytes.size(); i += 2)
    if (bytes[i] == '\0' && bytes[i + 1] == '\0') return false;
  return true;
}

std::string SettingsReadProblem(const TSettingsResult& result) {
  const std::string& target = result.detail;
  switch (result.error) {
    case TSettingsError::Held:
      return "another program holds it";
    case TSettingsError::KeptChanging:
      return "it kept changing while it was read";
    case TSettingsError::TooLarge:
      return "it is too large to read";
    case TSettingsError::Unreadable: {
      std::string why = target.empty() ? std::string("it cannot be read") : target;
      while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
      return why;
    }
    case TSettingsError::LinkToNowhere:
      return target.empty() ? "it is a link whose target does not exist"
                            : "it is a link to " + target + ", which does not exist";
    case TSettingsError::LinkToFolder:
      return "it is a link to " + target + ", which is a folder";
    case TSettingsError::LinkToDevice:
      return "it is a link to " + target + ", which is a device, not a file";
    case TSettingsError::LinkLoop:
      return "it is a link in a loop of links that lead to each other";
    case TSettingsError::NotText:
      return "it is not a text file";
    case TSettingsError::Busy:
      return "another Vantrelo kept it busy";
    // These are not reading failures; they are listed instead of using a default, so that a
    // compiler can warn when a new error is left without words.
    case TSettingsError::None:
    case TSettingsError::CannotWrite:
    case TSettingsError::UnstorableKey:
    case TSettingsError::UnstorableValue:
      break;
  }
  return "it cannot be read";
}

std::string SettingsUnreadableText(const std::string& file, const TSettingsResult& result) {
  return "Could not read the settings file " + file + ": " + SettingsReadProblem(result) + ".";
}

std::string SettingsRefusalText(const TSettingsResult& result, std::string_view section, std::string_view key,
                                std::string_view value, std::string_view cannotWrite) {
  const bool extension = section == kExtensionsSection;
  // Capitalises a clause from SettingsReadProblem that is to open a sentence; only a-z is changed.
  auto sentence = [](std::string clause) {
    if (!clause.empty() && clause[0] >= 'a' && clause[0] <= 'z') clause[0] = static_cast<char>(clause[0] - 'a' + 'A');
    return clause;
  };
  switch (result.error) {
    case TSettingsError::NotText:
      return "It is not a text file that could be written back unchanged, so it was left as it is.";
    case TSettingsError::UnstorableKey:
      // The refused key may itself be invalid text, so it goes through Shown before it enters the
      // message.
      return std::string(extension ? "The extension \"" : "The name \"") + Shown(key) +
             "\" cannot be stored in it: it could not be read back.";
    case TSettingsError::UnstorableValue:
      return std::string(extension || key == kDefaultPrinterKey ? "The printer name \"" : "The value \"") +
             Shown(value) + "\" cannot be stored in it.";
    case TSettingsError::Busy:
      return "Another Vantrelo kept it busy; try again in a moment.";
    case TSettingsError::Held:
      return "Another program holds it; close that program, or wait a moment, and try again.";
    case TSettingsError::KeptChanging:
      return "It kept changing while Vantrelo wrote it; try again when no other program is changing it.";
    case TSettingsError::TooLarge:
      return "It is too large to read.";
    case TSettingsError::Unreadable:
      // Without a detail SettingsReadProblem would answer "it cannot be read", and the sentence
      // would say the same thing twice.
      return result.detail.empty() ? "It cannot be read." : "It cannot be read: " + SettingsReadProblem(result) + ".";
    case TSettingsError::LinkToNowhere:
    case TSettingsError::LinkToFolder:
    case TSettingsError::LinkToDevice:
    case TSettingsError::LinkLoop:
      return sentence(SettingsReadProblem(result)) + "; the link was left as it is.";
    case TSettingsError::None:
    case TSettingsError::CannotWrite:
      break;
  }
  // Success also ends up here, so ask for this text only after a failure.
  return std::string(cannotWrite);
}

}  // namespace vantrelo
