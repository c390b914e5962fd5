#include "associations/associations.h"

#include <utility>
#include <vector>

#include "base/text.h"
#include "base/unique_handle.h"
#include "settings/extensions.h"
#include "settings/stored_settings.h"

namespace vantrelo {

namespace {

const std::string kClassesKey = "Software\\Classes";
const std::string kClassKey = kClassesKey + "\\" + kFileClass;

// The class keys, deepest first, so that each one is empty when its turn comes.
const std::string kClassKeysDeepestFirst[] = {
    kClassKey + "\\shell\\open\\command", kClassKey + "\\shell\\open", kClassKey + "\\shell",
    kClassKey + "\\DefaultIcon", kClassKey,
};

// The registry's open key, closed when the scope ends, on every path.
struct TOpenKeyCloser {
  using Type = Registry*;
  static Type Invalid() { return nullptr; }
  bool Close(Type registry) const {
    registry->CloseKey();
    return true;
  }
};
using TOpenKey = TUniqueHandle<TOpenKeyCloser>;

bool WriteKey(Registry& registry, const std::string& path, const std::string& value) {
  if (!registry.OpenKey(path, true)) return false;
  TOpenKey closer(&registry);
  return registry.WriteDefaultValue(value);
}

bool WriteAllKeys(Registry& registry, const std::string& exePath, const std::vector<std::string>& extensions) {
  // A backslash would make the registry nest keys instead of naming one, leaving keys behind that
  // unregistration never finds; no extension key can bear such a name.
  for (const std::string& ext : extensions)
    if (ext.find('\\') != std::string::npos) return false;

  const std::string quotedExe = '"' + exePath + '"';
  if (!WriteKey(registry, kClassKey, "Raw Printer File")) return false;
  if (!WriteKey(registry, kClassKey + "\\DefaultIcon", quotedExe + ",0")) return false;
  if (!WriteKey(registry, kClassKey + "\\shell\\open\\command", quotedExe + " \"%1\"")) return false;
  for (const std::string& ext : extensions)
    if (!WriteKey(registry, kClassesKey + "\\." + ext, kFileClass)) return false;
  return true;
}

// Adds a removed extension key to the report; a key named "." (or "*.") has no extension to name.
void Report(std::vector<std::string>& removed, const std::string& keyName) {
  std::string ext = NormalizeExtension(keyName);
  if (!ext.empty()) removed.push_back(std::move(ext));
}

// Removes the extension keys that point to the class, then the class keys. Returns early, leaving
// the rest untouched, when a listing fails.
void RemoveAssociations(Registry& registry, std::vector<std::string>& removed) {
  std::vector<std::string> names;
  if (registry.OpenKeyReadOnly(kClassesKey)) {
    TOpenKey closer(&registry);
    std::optional<std::vector<std::string>> listed = registry.GetKeyNames();
    if (!listed) return;
    names = std::move(*listed);
  }

  for (const std::string& name : names) {
    if (name.empty() || name[0] != '.') continue;
    const std::string path = kClassesKey + "\\" + name;
    bool ours = false;
    bool holdsMore = false;
    {
      if (!registry.OpenKeyReadOnly(path)) continue;
      TOpenKey closer(&registry);
      // A default value that is not text (say a number another program left on some extension)
      // cannot name our class: that key is skipped like one that cannot be opened. Stopping
      // there would leave every later key of ours associated, and the class too, while the
      // command reported nothing (or less) left to remove.
      std::optional<std::string> value = registry.ReadDefaultValue();
      if (!value) continue;
      ours = SameTextAscii(*value, kFileClass);
      if (ours) {
        std::optional<bool> hasSubKeys = registry.HasSubKeys();
        if (!hasSubKeys) return;
        std::optional<std::vector<std::string>> values = registry.GetValueNames();
        if (!values) return;
        holdsMore = *hasSubKeys || values->size() > 1 || (values->size() == 1 && !values->front().empty());
      }
    }
    if (!ours) continue;

    if (!holdsMore) {
      if (registry.DeleteKey(path)) Report(removed, name);
    } else if (registry.OpenKey(path, false)) {
      TOpenKey closer(&registry);
      // Reported only when the value is gone: otherwise the key still opens files with us.
      if (registry.DeleteDefaultValue()) Report(removed, name);
    }
  }

  for (const std::string& key : kClassKeysDeepestFirst) registry.DeleteKey(key);
}

}  // namespace

bool RegisterAssociations(const std::string& list, const AssociationPlatform& platform) {
  std::string normalized;
  try {
    const std::vector<std::string> extensions = NormalizedExtensions(list);
    if (extensions.empty()) return false;
    normalized = JoinExtensionList(extensions);
    if (!WriteAllKeys(platform.registry, platform.exePath, extensions)) return false;
  } catch (...) {
    platform.registry.CloseKey();
    return false;
  }
  // The registry is complete; a settings file that cannot be written does not undo that.
  try {
    if (platform.writeSetting) platform.writeSetting(kSettingsSection, kAssociatedExtensionsKey, normalized);
  } catch (...) {
  }
  try {
    if (platform.notifyShell) platform.notifyShell();
  } catch (...) {
  }
  return true;
}

std::string UnregisterAssociations(const AssociationPlatform& platform) {
  std::vector<std::string> removed;
  try {
    RemoveAssociations(platform.registry, removed);
  } catch (...) {
    platform.registry.CloseKey();
  }
  try {
    if (platform.notifyShell) platform.notifyShell();
  } catch (...) {
  }
  try {
    return JoinExtensionList(removed);
  } catch (...) {
    return std::string();
  }
}

}  // namespace vantrelo
