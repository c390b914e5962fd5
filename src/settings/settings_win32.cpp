#include "base/file_io_win32.h"
#include "base/text.h"
#include "settings/atomic_write_win32.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "settings/write_lock_win32.h"

namespace vantrelo {
namespace {

// How long a writer waits for another one; a read-modify-write takes milliseconds.
constexpr unsigned long kWriteLockWaitMs = 5000;

// Why `key` = `value` could never be written so that it reads back; None when it can.
TSettingsError Unstorable(const std::string& section, const std::string& key, const std::string& value) {
  if (!TIniFile::StorableNames(section, key)) return TSettingsError::UnstorableKey;
  if (!TIniFile().WriteString(section, key, value)) return TSettingsError::UnstorableValue;
  return TSettingsError::None;
}

// One read-modify-write of the settings file under the writers' lock. `change` edits the parsed
// file; without a file, `createMissing` decides between starting an empty one and doing nothing.
template <class Change>
TSettingsError UpdateSettings(const std::string& path, bool createMissing, Change change) {
  const std::string target = ResolveWriteTarget(path);
  TWriteLock lock(target);
  if (!lock.Acquire(kWriteLockWaitMs)) return TSettingsError::Busy;
  RestoreLeftBackup(path);
  RemoveStaleTemporaries(target);

  std::string bytes;
  const TReadResult read = ReadWholeFile(target, bytes);
  if (read == TReadResult::Failed) return TSettingsError::CannotWrite;
  if (read == TReadResult::NoFile && !createMissing) return TSettingsError::None;
  if (read == TReadResult::Ok && !IsRewritableSettingsText(bytes)) return TSettingsError::NotText;
  TIniFile ini = read == TReadResult::Ok ? TIniFile::Parse(bytes) : TIniFile();
  change(ini);
  return ReplaceFileContents(target, ini.Serialize()) ? TSettingsError::None : TSettingsError::CannotWrite;
}

// The settings file as read for a lookup: empty when it is missing, unreadable or no text.
TIniFile ReadSettingsFile(const std::string& path) {
  std::string bytes;
  TReadResult read = ReadWholeFile(path, bytes);
  if (read == TReadResult::NoFile && HasLeftBackup(path)) {
    const std::string target = ResolveWriteTarget(path);
    TWriteLock lock(target);
    if (lock.Acquire(kWriteLockWaitMs)) {
      RestoreLeftBackup(path);  // unless another instance has just done so
      read = ReadWholeFile(path, bytes);
    }
  }
  if (read != TReadResult::Ok || !IsReadableSettingsText(bytes)) return {};
  return TIniFile::Parse(bytes);
}

}  // namespace

std::string ReadSetting(const std::string& path, const std::string& section, const std::string& key) {
  try {
    return Trim(ReadSettingsFile(path).ReadString(section, key));
  } catch (...) {
    return {};
  }
}

std::vector<std::pair<std::string, std::string>> ReadSettingsSection(const std::string& path,
                                                                     const std::string& section) {
  try {
    std::vector<std::pair<std::string, std::string>> entries = ReadSettingsFile(path).ReadSection(section);
    for (auto& [key, value] : entries) value = Trim(value);
    return entries;
  } catch (...) {
    return {};
  }
}

TSettingsError StoreSetting(const std::string& file, const std::string& section, const std::string& key,
                            const std::string& value) {
  try {
    if (TSettingsError refused = Unstorable(section, key, value); refused != TSettingsError::None) return refused;
    return UpdateSettings(file, true, [&](TIniFile& ini) { ini.WriteString(section, key, value); });
  } catch (...) {
    return TSettingsError::CannotWrite;
  }
}

TSettingsError RemoveSetting(const std::string& file, const std::string& section, const std::string& key) {
  try {
    return UpdateSettings(file, false, [&](TIniFile& ini) { ini.DeleteKey(section, key); });
  } catch (...) {
    return TSettingsError::CannotWrite;
  }
}

bool WriteSetting(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value) {
  return StoreSetting(file, section, key, value) == TSettingsError::None;
}

bool DeleteSetting(const std::string& file, const std::string& section, const std::string& key) {
  return RemoveSetting(file, section, key) == TSettingsError::None;
}

}  // namespace vantrelo
