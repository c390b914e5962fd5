// vantrelo.ini beside the executable: the program's only configuration. Each call opens the file
// afresh and turns every failure into its result.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/stored_settings.h"

namespace vantrelo {

// The folder of the executable's path (up to its last backslash, slash or colon) + "vantrelo.ini".
std::string SettingsFileName(std::string_view exePath);

// The largest settings file that is read: far beyond any that a person writes, and small enough
// that reading it (a few times its size) fits in memory.
inline constexpr std::uint64_t kMaxSettingsFileSize = 256ull << 20;

// Why a read, a write or a removal failed. CannotWrite is the file system's refusal (a folder or
// file that cannot be written); the others are each explained in their own words.
enum class TSettingsError {
  None,
  CannotWrite,
  NotText,          // the file is not text that a rewrite would give back unchanged
  UnstorableKey,    // a key that could never be found again once written (" .zpl", "a=b")
  UnstorableValue,  // a value that cannot stand on one line of the file
  Busy,             // another instance held the writers' lock for too long
  Held,             // another program holds the file (or a backup of it) beyond the retries
  KeptChanging,     // it changed under every read, or before every swap
  TooLarge,         // larger than kMaxSettingsFileSize, or than memory allows
  Unreadable,       // it cannot be read for another reason (detail: the system's words)
  LinkToNowhere,    // a link whose target does not exist (detail: the target, when known)
  LinkToFolder,     // a link to a folder (detail: the target)
  LinkToDevice,     // a link to a device (detail: the target)
  LinkLoop,         // a link in a loop of links
};

struct TSettingsResult {
  TSettingsError error = TSettingsError::None;
  std::string detail;

  bool Ok() const { return error == TSettingsError::None; }
  friend bool operator==(const TSettingsResult& r, TSettingsError e) { return r.error == e; }
};

// One reading of the settings file. A missing file, and a folder of that name, are no settings
// (result Ok, no values); a file that exists but cannot be read gives its reason and no values.
struct TSettingsRead {
  TSettingsResult result;
  TStoredSettings values;
};
TSettingsRead ReadSettings(const std::string& file);

// The one handle through which everything reads the settings: the settings file of one command
// (or of one file of a hot folder), read when first asked for and then kept, so a print reads it
// only when the printer it is given cannot be found without it.
class TSettingsSnapshot {
 public:
  // The file `file`, read (ReadSettings) on the first question.
  explicit TSettingsSnapshot(std::string file);
  // The file `file`, read by `read` on the first question.
  TSettingsSnapshot(std::string file, std::function<TSettingsRead()> read)
      : file_(std::move(file)), readFile_(std::move(read)) {}
  // The file `file` as it was read already.
  TSettingsSnapshot(std::string file, TSettingsRead read) : file_(std::move(file)), read_(std::move(read)) {}

  const std::string& File() const { return file_; }
  // Whether the file has been read (asked for) yet.
  bool WasRead() const { return read_.has_value(); }
  // The values; nullptr when the file exists but cannot be read (Result() says why).
  const TStoredSettings* Values() { return Result().Ok() ? &read_->values : nullptr; }
  // The values, or none at all when the file cannot be read (for what only shows a choice).
  const TStoredSettings& ValuesOrNone() {
    static const TStoredSettings kNone;
    return Values() ? *Values() : kNone;
  }
  // The outcome of the reading (made now if not yet).
  const TSettingsResult& Result() {
    if (!read_) read_ = readFile_ ? readFile_() : TSettingsRead{};
    return read_->result;
  }

 private:
  std::string file_;
  std::function<TSettingsRead()> readFile_;
  std::optional<TSettingsRead> read_;
};

// The routines below work on the settings file `file` (SettingsFileName of the executable).

// The stored value, trimmed; empty when the file, section or key is absent, or on any error.
std::string ReadSetting(const std::string& file, const std::string& section, const std::string& key);
// True when the value was stored and the file written.
bool WriteSetting(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value);
// True when there is no file, or the key was removed (or absent) and the file written.
bool DeleteSetting(const std::string& file, const std::string& section, const std::string& key);

// WriteSetting and DeleteSetting with the reason of a failure. A write changes the one value in
// the file as it is at the moment of the write: when the file changes between the reading and
// the swap (a person saving it, another program), it is read again and the change made again,
// a few times, before the write fails with KeptChanging. A link is written through to its file;
// a link that leads nowhere, to a folder or to a device is refused and left as it is.
TSettingsResult StoreSetting(const std::string& file, const std::string& section, const std::string& key,
                             const std::string& value);
TSettingsResult RemoveSetting(const std::string& file, const std::string& section, const std::string& key);

// Stores `printer` as the choice `choice` (Vantrelo's default, or the printer of one extension);
// an empty `printer` removes the choice. StoreSetting or RemoveSetting of its section and key.
TSettingsResult StorePrinterChoice(const std::string& file, const TPrinterChoiceKey& choice,
                                   const std::string& printer);

// The sentence that explains a write's refusal, naming its cause; for a file system's refusal
// (CannotWrite) the caller's own words about the folder, `cannotWrite`.
std::string SettingsRefusalText(const TSettingsResult& result, std::string_view section, std::string_view key,
                                std::string_view value, std::string_view cannotWrite);

// Why the settings file could not be read, as the end of a sentence ("another program holds it").
std::string SettingsReadProblem(const TSettingsResult& result);
// "Could not read the settings file <file>: <problem>."
std::string SettingsUnreadableText(const std::string& file, const TSettingsResult& result);

// Whether the file's bytes are text worth reading. Text with a flaw (a stray NUL byte, a UTF-16
// file with a stray last byte) still is, so labels keep going to their stored printers; bytes
// with many control characters are another kind of file, or UTF-16 without its mark, and a
// settings line found in them is taken for nothing.
bool IsReadableSettingsText(std::string_view bytes);

// Whether the file can be rewritten: parsed and written back with every line we do not change
// byte for byte. A NUL (a NUL character in UTF-16) would be lost where trimming meets it, and a
// stray byte after the last UTF-16 character cannot be kept, so such a file is left as it is.
bool IsRewritableSettingsText(std::string_view bytes);

}  // namespace vantrelo
