// vantrelo.ini beside the executable: the program's only configuration. Each call opens the file
// afresh and turns every failure into its result.
#pragma once

#include <string>

namespace vantrelo {

// The folder of argument 0 (up to its last backslash, slash or colon) + "vantrelo.ini".
std::string SettingsFileName();

// The stored value, trimmed; empty when the file, section or key is absent, or on any error.
std::string ReadSetting(const std::string& section, const std::string& key);
// True when the value was stored and the file written.
bool WriteSetting(const std::string& section, const std::string& key, const std::string& value);
// True when there is no file, or the key was removed (or absent) and the file written.
bool DeleteSetting(const std::string& section, const std::string& key);

}  // namespace vantrelo
