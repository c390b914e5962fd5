// vantrelo.ini beside the executable: the program's only configuration. Each call opens the file
// afresh and turns every failure into its result.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrelo {

// The folder of the executable's path (up to its last backslash, slash or colon) + "vantrelo.ini".
std::string SettingsFileName(std::string_view exePath);

// The routines below work on the settings file `file` (SettingsFileName of the executable).

// The stored value, trimmed; empty when the file, section or key is absent, or on any error.
std::string ReadSetting(const std::string& file, const std::string& section, const std::string& key);
// Every key of `section` with its value (as ReadSetting gives it), in file order; empty when the
// file or the section is absent, or on any error.
std::vector<std::pair<std::string, std::string>> ReadSettingsSection(const std::string& file,
                                                                     const std::string& section);
// True when the value was stored and the file written.
bool WriteSetting(const std::string& file, const std::string& section, const std::string& key,
                  const std::string& value);
// True when there is no file, or the key was removed (or absent) and the file written.
bool DeleteSetting(const std::string& file, const std::string& section, const std::string& key);

// Why a write or a removal failed. CannotWrite is the file system's refusal (a folder or file
// that cannot be written); the others are refusals of our own, each with its own explanation.
enum class TSettingsError {
  None,
  CannotWrite,
  NotText,          // the file is not text that a rewrite would give back unchanged
  UnstorableKey,    // a key that could never be found again once written (" .zpl", "a=b")
  UnstorableValue,  // a value that cannot stand on one line of the file
  Busy,             // another instance held the writers' lock for too long
};

// WriteSetting and DeleteSetting with the reason of a failure.
TSettingsError StoreSetting(const std::string& file, const std::string& section, const std::string& key,
                            const std::string& value);
TSettingsError RemoveSetting(const std::string& file, const std::string& section, const std::string& key);

// The sentence that explains a refusal of our own, naming what is wrong; empty for None and
// CannotWrite, where the caller's own words about a folder that cannot be written apply.
std::string SettingsRefusalText(TSettingsError error, std::string_view section, std::string_view key,
                                std::string_view value);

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
