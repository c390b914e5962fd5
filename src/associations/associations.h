// File associations under HKEY_CURRENT_USER\Software\Classes: extension keys that point to the
// class Vantrelo.RawFile, whose open command starts this executable with the file's path.
#pragma once

#include <functional>
#include <string>

#include "associations/registry.h"

namespace vantrelo {

inline constexpr const char* kFileClass = "Vantrelo.RawFile";

// Writes the class keys, whose open command starts `exePath`, and one extension key per extension
// of `list` (any form that NormalizeExtensionList accepts). True when every key and value was written; only then is the
// list remembered as AssociatedExtensions and the shell notified. Nothing is rolled back on failure.
bool RegisterAssociations(const std::string& list, const std::string& exePath);

// Removes every extension key that points to the class (only its default value when the key holds
// anything else), then the class keys. Returns the removed extensions, normalised and joined by
// ",", in the registry's order; empty when none was removed. Always notifies the shell.
std::string UnregisterAssociations();

// What the two routines use of the outside world; the overloads above use the Windows registry,
// the settings file and SHChangeNotify.
struct AssociationPlatform {
  Registry& registry;
  std::string exePath;
  std::function<bool(const std::string& section, const std::string& key, const std::string& value)> writeSetting;
  std::function<void()> notifyShell;
};

bool RegisterAssociations(const std::string& list, const AssociationPlatform& platform);
std::string UnregisterAssociations(const AssociationPlatform& platform);

}  // namespace vantrelo
