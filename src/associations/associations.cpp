#include "associations/associations.h"

#include <utility>
#include <vector>

#include "settings/extensions.h"
#include "base/text.h"

namespace vantrelo {

namespace {

const std::string kClassesKey = "Software\\Classes";
const std::string kClassKey = kClassesKey + "\\" + kFileClass;

// The class keys, deepest first, so that each one is empty when its turn comes.
const std::string kClassKeysDeepestFirst[] = {
    kClassKey + "\\shell\\open\\command", kClassKey + "\\shell\\open", kClassKey + "\\shell",
    kClassKey + "\\DefaultIcon", kClassKey,
};

// Closes the registry's open key when the scope ends, on every path.
class KeyCloser {
 public:
  explicit KeyCloser(Registry& registry) : registry_(registry) {}
  KeyCloser(const KeyCloser&) = delete;
  KeyCloser& operator=(const KeyCloser&) = delete;
  ~KeyCloser() { registry_.CloseKey(); }

 private:
  Registry& registry_;
};

// The extensions of a normalised list: items separated by ","; an item that holds a double quote
// is enclosed in double quotes with its own quotes doubled. Items never hold a comma.
std::vector<std::string> SplitNormalizedList(const std::string& list) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start < list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(start, end - start);
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
      item = ReplaceAll(std::string_view(item).substr(1, item.size() - 2), "\"\"", "\"");
    if (!item.empty()) items.push_back(std::move(item));
    start = end + 1;
  }
  return items;
}

// Joins extensions as a normalised list does; an empty name has no place in such a list.
std::string JoinExtensions(const std::vector<std::string>& extensions) {
  std::string joined;
  for (const std::string& ext : extensions) {
    if (ext.empty()) continue;
    if (!joined.empty()) joined += ',';
    if (ext.find('"') != std::string::npos)
      joined += '"' + ReplaceAll(ext, "\"", "\"\"") + '"';
    else
      joined += ext;
  }
  return joined;
}

bool WriteKey(Registry& registry, const std::string& path, const std::string& value) {
  if (!registry.OpenKey(path, true)) return false;
  KeyCloser closer(registry);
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

// Removes the extension keys that point to the class, then the class keys. Returns early, leaving
// the rest untouched, when a listing fails.
void RemoveAssociations(Registry& registry, std::vector<std::string>& removed) {
  std::vector<std::string> names;
  if (registry.OpenKeyReadOnly(kClassesKey)) {
    KeyCloser closer(registry);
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
      KeyCloser closer(registry);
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
      if (registry.DeleteKey(path)) removed.push_back(NormalizeExtension(name));
    } else if (registry.OpenKey(path, false)) {
      KeyCloser closer(registry);
      // Reported only when the value is gone: otherwise the key still opens files with us.
      if (registry.DeleteDefaultValue()) removed.push_back(NormalizeExtension(name));
    }
  }

  for (const std::string& key : kClassKeysDeepestFirst) registry.DeleteKey(key);
}

}  // namespace

bool RegisterAssociations(const std::string& list, const AssociationPlatform& platform) {
  std::string normalized;
  try {
    normalized = NormalizeExtensionList(list);
    std::vector<std::string> extensions = SplitNormalizedList(normalized);
    if (extensions.empty()) return false;
    if (!WriteAllKeys(platform.registry, platform.exePath, extensions)) return false;
  } catch (...) {
    platform.registry.CloseKey();
    return false;
  }
  // The registry is complete; a settings file that cannot be written does not undo that.
  try {
    if (platform.writeSetting) platform.writeSetting("Settings", "AssociatedExtensions", normalized);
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
    return JoinExtensions(removed);
  } catch (...) {
    return std::string();
  }
}

}  // namespace vantrelo
