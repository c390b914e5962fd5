// vantrelo.ini beside the executable: the program's only configuration. Each call opens the file
// afresh and turns every failure into its result.
#pragma once

#include <string>
#include <string_view>

namespace vantrelo {

// The folder of argument 0 (up to its last backslash, slash or colon) + "vantrelo.ini".
std::string SettingsFileName();

// The stored value, trimmed; empty when the file, section or key is absent, or on any error.
std::string ReadSetting(const std::string& section, const std::string& key);
// True when the value was stored and the file written.
bool WriteSetting(const std::string& section, const std::string& key, const std::string& value);
// True when there is no file, or the key was removed (or absent) and the file written.
bool DeleteSetting(const std::string& section, const std::string& key);

// Whether the settings file's bytes are text that can be parsed and written back. A NUL byte
// (a NUL character in a file with a UTF-16 byte-order mark) occurs in no text file we read
// correctly: such a file is another kind of file, or UTF-16 without its mark, and rewriting it
// from what the parser made of it would destroy it. It is then treated as unreadable: reads give
// nothing and writes fail, leaving it as it is.
bool IsSettingsText(std::string_view bytes);

}  // namespace vantrelo
