#include <new>
#include <stdexcept>

#include "base/exception_message.h"
#include "base/file_io_win32.h"
#include "base/system_error.h"
#include "settings/atomic_write_win32.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "settings/settings_update_win32.h"
#include "settings/write_lock_win32.h"

namespace vantrelo {
namespace {

// How long a writer waits for another one; a read-modify-write takes milliseconds.
constexpr unsigned long kWriteLockWaitMs = 5000;

// How often a write reads the file again and redoes its change when the file changed before the
// swap; a file that changes that often under it is being changed by something that does not stop.
constexpr int kWriteAttempts = 8;

// Why `key` = `value` could never be written so that it reads back; None when it can.
TSettingsError Unstorable(const std::string& section, const std::string& key, const std::string& value) {
  if (!TIniFile::StorableNames(section, key)) return TSettingsError::UnstorableKey;
  if (!TIniFile().WriteString(section, key, value)) return TSettingsError::UnstorableValue;
  return TSettingsError::None;
}

// What a name that is not a file of ours means for the settings: nothing (a missing file, a
// folder), or a refusal that names the cause.
TSettingsResult NameRefusal(const TNameInfo& name) {
  switch (name.kind) {
    case TNameKind::Missing:
    case TNameKind::File:
      break;
    case TNameKind::Folder:
      if (name.link) return {TSettingsError::LinkToFolder, name.linkTarget};
      break;
    case TNameKind::Device:
      return {TSettingsError::LinkToDevice, name.linkTarget.empty() ? name.path : name.linkTarget};
    case TNameKind::LinkToNowhere:
      return {TSettingsError::LinkToNowhere, name.linkTarget};
    case TNameKind::LinkLoop:
      return {TSettingsError::LinkLoop, name.linkTarget};
    case TNameKind::Unknown:
      return {TSettingsError::Unreadable, SystemErrorText(name.error)};
  }
  return {};
}

TSettingsResult ReadRefusal(const std::string& path, const TWholeRead& read) {
  switch (read.fault) {
    case TReadFault::Held:
      return {TSettingsError::Held, {}};
    case TReadFault::TooLarge:
      return {TSettingsError::TooLarge, {}};
    case TReadFault::KeptChanging:
      return {TSettingsError::KeptChanging, {}};
    case TReadFault::NotAFile: {
      const TNameInfo name = InspectName(path);
      return {TSettingsError::LinkToDevice, name.linkTarget.empty() ? name.path : name.linkTarget};
    }
    case TReadFault::None:
    case TReadFault::Other:
      break;
  }
  return {TSettingsError::Unreadable, SystemErrorText(read.error)};
}

}  // namespace

TSettingsResult UpdateSettingsFile(const std::string& path, bool createMissing,
                                   const std::function<void(TIniFile&)>& change, const TSwapFunction& swap) {
  const TNameInfo name = InspectName(path);
  // A folder of that name is no settings file: there is nothing to remove, and none can be made.
  if (name.kind == TNameKind::Folder && !name.link)
    return createMissing ? TSettingsResult{TSettingsError::CannotWrite, {}} : TSettingsResult{};
  if (name.kind == TNameKind::Unknown) return {TSettingsError::CannotWrite, {}};
  if (TSettingsResult refused = NameRefusal(name); !refused.Ok()) return refused;
  const std::string& target = name.path;

  TWriteLock lock(target);
  if (!lock.Acquire(kWriteLockWaitMs)) return {TSettingsError::Busy, {}};
  // A backup that cannot be taken back is not overwritten by an empty file.
  if (name.kind == TNameKind::Missing && RestoreLeftBackup(path) == TRestoreResult::Failed)
    return {TSettingsError::Held, {}};
  RemoveStaleTemporaries(target);

  std::optional<TFileStamp> earlier;
  for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
    std::string bytes;
    const TWholeRead read = ReadWholeFile(target, bytes, kMaxSettingsFileSize, earlier ? &*earlier : nullptr);
    if (read.result == TReadResult::Failed) return ReadRefusal(target, read);
    if (read.result == TReadResult::NoFile && !createMissing) return {};
    if (read.result == TReadResult::Ok && !IsRewritableSettingsText(bytes)) return {TSettingsError::NotText, {}};
    const std::optional<TFileStamp> version =
        read.result == TReadResult::Ok ? std::optional<TFileStamp>(read.stamp) : std::nullopt;
    TIniFile ini = version ? TIniFile::Parse(std::move(bytes)) : TIniFile();
    change(ini);
    switch (swap(target, ini.Serialize(), version)) {
      case TSwapResult::Done:
        return {};
      case TSwapResult::Changed:
        earlier = version;  // read it again, and do the change again on what is there now
        break;
      case TSwapResult::Held:
        return {TSettingsError::Held, {}};
      case TSwapResult::NotWritable:
      case TSwapResult::Failed:
        return {TSettingsError::CannotWrite, {}};
    }
  }
  return {TSettingsError::KeptChanging, {}};
}

namespace {

TSwapResult TheSwap(const std::string& target, std::string_view bytes, const std::optional<TFileStamp>& expected) {
  return SwapFileContents(target, bytes, expected);
}

TSettingsRead ReadSettingsNow(const std::string& path) {
  TSettingsRead out;
  std::string bytes;
  TWholeRead read = ReadWholeFile(path, bytes, kMaxSettingsFileSize);
  if (read.result == TReadResult::NoFile ||
      (read.result == TReadResult::Failed && (read.fault == TReadFault::Other || read.fault == TReadFault::NotAFile))) {
    const TNameInfo name = InspectName(path);
    if (name.kind == TNameKind::Folder) return out;  // a folder of that name, or a link to one: no settings
    if (TSettingsResult refused = NameRefusal(name); !refused.Ok()) {
      out.result = refused;
      return out;
    }
    if (read.result == TReadResult::NoFile && name.kind == TNameKind::Missing && HasLeftBackup(path)) {
      // Settings left only under a backup's name are taken back, as a write would.
      TWriteLock lock(name.path);
      if (!lock.Acquire(kWriteLockWaitMs)) {
        out.result = {TSettingsError::Busy, {}};
        return out;
      }
      if (RestoreLeftBackup(path) == TRestoreResult::Failed) {
        out.result = {TSettingsError::Held, {}};
        return out;
      }
      read = ReadWholeFile(path, bytes, kMaxSettingsFileSize);
    } else if (read.result == TReadResult::NoFile && name.kind == TNameKind::File) {
      read = ReadWholeFile(path, bytes, kMaxSettingsFileSize);  // it appeared just now
    }
  }
  if (read.result == TReadResult::Failed)
    out.result = ReadRefusal(path, read);
  else if (read.result == TReadResult::Ok)
    out.values = TStoredSettings::FromBytes(std::move(bytes));
  return out;
}

}  // namespace

TSettingsRead ReadSettings(const std::string& path) {
  try {
    return ReadSettingsNow(path);
  } catch (const std::bad_alloc&) {
    return {{TSettingsError::TooLarge, {}}, {}};
  } catch (const std::length_error&) {
    return {{TSettingsError::TooLarge, {}}, {}};
  } catch (...) {
    return {{TSettingsError::Unreadable, CurrentExceptionMessage()}, {}};
  }
}

TSettingsSnapshot::TSettingsSnapshot(std::string file)
    : TSettingsSnapshot(file, [file] { return ReadSettings(file); }) {}

std::string ReadSetting(const std::string& path, const std::string& section, const std::string& key) {
  return TSettingsSnapshot(path).ValuesOrNone().Value(section, key);
}

TSettingsResult StoreSetting(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& value) {
  try {
    if (TSettingsError refused = Unstorable(section, key, value); refused != TSettingsError::None)
      return {refused, {}};
    return UpdateSettingsFile(
        file, true, [&](TIniFile& ini) { ini.WriteString(section, key, value); }, TheSwap);
  } catch (const std::bad_alloc&) {
    return {TSettingsError::TooLarge, {}};
  } catch (...) {
    return {TSettingsError::CannotWrite, CurrentExceptionMessage()};
  }
}

TSettingsResult RemoveSetting(const std::string& file, const std::string& section, const std::string& key) {
  try {
    return UpdateSettingsFile(
        file, false, [&](TIniFile& ini) { ini.DeleteKey(section, key); }, TheSwap);
  } catch (const std::bad_alloc&) {
    return {TSettingsError::TooLarge, {}};
  } catch (...) {
    return {TSettingsError::CannotWrite, CurrentExceptionMessage()};
  }
}

TSettingsResult StorePrinterChoice(const std::string& file, const TPrinterChoiceKey& choice,
                                   const std::string& printer) {
  return printer.empty() ? RemoveSetting(file, choice.Section(), choice.Key())
                         : StoreSetting(file, choice.Section(), choice.Key(), printer);
}

bool WriteSetting(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value) {
  return StoreSetting(file, section, key, value).Ok();
}

bool DeleteSetting(const std::string& file, const std::string& section, const std::string& key) {
  return RemoveSetting(file, section, key).Ok();
}

}  // namespace vantrelo
