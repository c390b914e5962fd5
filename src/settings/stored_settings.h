// The settings Vantrelo keeps in vantrelo.ini: the one home of their section and key names, and a
// typed read of each over the file's parsed contents. Portable: the file is read elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/ini_file.h"

namespace vantrelo {

inline constexpr char kSettingsSection[] = "Settings";
inline constexpr char kDefaultPrinterKey[] = "DefaultPrinter";
inline constexpr char kAssociatedExtensionsKey[] = "AssociatedExtensions";
// One printer per file extension: the key is the normalised extension.
inline constexpr char kExtensionsSection[] = "Extensions";
// Network printers: the key is the name shown, the value an address "host[:port]".
inline constexpr char kNetworkPrintersSection[] = "NetworkPrinters";

// A stored printer choice: Vantrelo's default printer (no extension), or the printer for the files
// with one normalised extension. The one place that says where each choice is kept.
struct TPrinterChoiceKey {
  std::string extension;

  std::string Section() const { return extension.empty() ? kSettingsSection : kExtensionsSection; }
  std::string Key() const { return extension.empty() ? kDefaultPrinterKey : extension; }
};

// The values of one reading of the settings file. Every value is trimmed; an absent one is empty.
class TStoredSettings {
 public:
  // No settings at all (no file).
  TStoredSettings() = default;
  // The settings in a file's bytes; bytes that are not text worth reading
  // (IsReadableSettingsText) hold none.
  static TStoredSettings FromBytes(std::string bytes);

  // The printer of a stored choice; empty when none is stored.
  std::string PrinterChoice(const TPrinterChoiceKey& choice) const;
  // Vantrelo's default printer.
  std::string DefaultPrinter() const;
  // The printer stored for files with the normalised extension `extension`; empty for an empty
  // extension (a file without one has no key of its own).
  std::string ExtensionPrinter(std::string_view extension) const;
  // The extension list of the last association, as stored.
  std::string AssociatedExtensions() const;
  // The entries (name, address) of [NetworkPrinters] that a lookup finds, in file order.
  std::vector<std::pair<std::string, std::string>> NetworkPrinterEntries() const;

  // Any value and any section, for the settings routines that take names.
  std::string Value(std::string_view section, std::string_view key) const;
  std::vector<std::pair<std::string, std::string>> Section(std::string_view section) const;

 private:
  TIniFile ini_;
};

}  // namespace vantrelo
