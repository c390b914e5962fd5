/*
 * Turns the bytes of a settings file into trimmed lookups. The printer getters build a
 * TPrinterChoiceKey, which picks section and key, and end in Value.
 */
#include "settings/stored_settings.h"

#include "base/text.h"
#include "settings/settings.h"

namespace vantrelo {

TStoredSettings TStoredSettings::FromBytes(std::string bytes) {
  TStoredSettings settings;
  // Refused bytes leave ini_ as default-constructed, so unreadable text reads like a missing file,
  // with no error.
  if (IsReadableSettingsText(bytes)) settings.ini_ = TIniFile::Parse(std::move(bytes));
  return settings;
}

std::string TStoredSettings::Value(std::string_view section, std::string_view key) const {
  return Trim(ini_.ReadString(section, key));
}

std::vector<std::pair<std::string, std::string>> TStoredSettings::Section(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries = ini_.ReadSection(section);
  for (auto& [key, value] : entries) value = Trim(value);
  return entries;
}

std::string TStoredSettings::DefaultPrinter() const { return PrinterChoice({}); }

std::string TStoredSettings::ExtensionPrinter(std::string_view extension) const {
  // An empty extension in the key means the default printer, so without this check a file lacking
  // one would get DefaultPrinter's value.
  return extension.empty() ? std::string() : PrinterChoice({std::string(extension)});
}

std::string TStoredSettings::PrinterChoice(const TPrinterChoiceKey& choice) const {
  return Value(choice.Section(), choice.Key());
}

std::string TStoredSettings::AssociatedExtensions() const {
  return Value(kSettingsSection, kAssociatedExtensionsKey);
}

std::vector<std::pair<std::string, std::string>> TStoredSettings::NetworkPrinterEntries() const {
  return Section(kNetworkPrintersSection);
}

}  // namespace vantrelo
