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
  const size_t cut = exePath.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? std::string_view() : exePath.substr(0, cut + 1)) + "vantrelo.ini";
}

bool IsReadableSettingsText(std::string_view bytes) {
  size_t units = 0, binary = 0;
  if (IsUtf16(bytes)) {
    const bool le = bytes[0] == '\xFF';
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
  if (bytes.size() % 2 != 0) return false;
  for (size_t i = 2; i < bytes.size(); i += 2)
    if (bytes[i] == '\0' && bytes[i + 1] == '\0') return false;
  return true;
}

std::string SettingsRefusalText(TSettingsError error, std::string_view section, std::string_view key,
                                std::string_view value) {
  const bool extension = section == "Extensions";
  switch (error) {
    case TSettingsError::NotText:
      return "It is not a text file that could be written back unchanged, so it was left as it is.";
    case TSettingsError::UnstorableKey:
      return std::string(extension ? "The extension \"" : "The name \"") + Shown(key) +
             "\" cannot be stored in it: it could not be read back.";
    case TSettingsError::UnstorableValue:
      return std::string(extension || key == "DefaultPrinter" ? "The printer name \"" : "The value \"") +
             Shown(value) + "\" cannot be stored in it.";
    case TSettingsError::Busy:
      return "Another Vantrelo kept it busy; try again in a moment.";
    case TSettingsError::None:
    case TSettingsError::CannotWrite:
      break;
  }
  return {};
}

}  // namespace vantrelo
