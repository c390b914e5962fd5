// The registry accessor: the few operations the file associations need, one key open at a time,
// every key named by its full path below HKEY_CURRENT_USER. Tests substitute an in-memory one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vantrelo {

class Registry {
 public:
  virtual ~Registry() = default;

  // Opens HKCU\<path> for writing (all access). With `canCreate` a missing key is created, and
  // its missing parents with it (non-volatile). Any key open before is closed first.
  virtual bool OpenKey(const std::string& path, bool canCreate) = 0;
  // Opens an existing HKCU\<path> for reading. Any key open before is closed first.
  virtual bool OpenKeyReadOnly(const std::string& path) = 0;
  // Closes the open key, if any.
  virtual void CloseKey() = 0;

  // The operations below work on the open key and fail when none is open.

  // Writes the default value (the value with the empty name) as REG_SZ.
  virtual bool WriteDefaultValue(const std::string& text) = 0;
  // Reads the default value as text: an absent value gives the empty text, a REG_SZ or
  // REG_EXPAND_SZ value its text (not expanded). A non-empty value of any other type, or a
  // failed read, gives nothing.
  virtual std::optional<std::string> ReadDefaultValue() = 0;
  // All subkey names, in the registry's order; nothing when the listing fails.
  virtual std::optional<std::vector<std::string>> GetKeyNames() = 0;
  // All value names, the default value listed with the empty name; nothing when the listing fails.
  virtual std::optional<std::vector<std::string>> GetValueNames() = 0;
  // Whether the key has at least one subkey; nothing when that cannot be told.
  virtual std::optional<bool> HasSubKeys() = 0;
  // Deletes the default value.
  virtual bool DeleteDefaultValue() = 0;

  // Deletes HKCU\<path> when it exists and has no subkeys.
  virtual bool DeleteKey(const std::string& path) = 0;
};

// The accessor over the Windows registry (Windows build only).
std::unique_ptr<Registry> MakeWin32Registry();

}  // namespace vantrelo
