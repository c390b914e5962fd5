#include "base/file_io_win32.h"
#include "base/text.h"
#include "settings/ini_file.h"
#include "settings/settings.h"

namespace vantrelo {

std::string ReadSetting(const std::string& section, const std::string& key) {
  try {
    std::string bytes;
    if (ReadWholeFile(SettingsFileName(), bytes) != TReadResult::Ok || !IsSettingsText(bytes)) return {};
    return Trim(TIniFile::Parse(bytes).ReadString(section, key));
  } catch (...) {
    return {};
  }
}

bool WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
  try {
    const std::string path = SettingsFileName();
    std::string bytes;
    TReadResult read = ReadWholeFile(path, bytes);
    if (read == TReadResult::Failed || (read == TReadResult::Ok && !IsSettingsText(bytes))) return false;
    TIniFile ini = read == TReadResult::Ok ? TIniFile::Parse(bytes) : TIniFile();
    if (!ini.WriteString(section, key, value)) return false;
    return ReplaceFileContents(path, ini.Serialize());
  } catch (...) {
    return false;
  }
}

bool DeleteSetting(const std::string& section, const std::string& key) {
  try {
    const std::string path = SettingsFileName();
    std::string bytes;
    TReadResult read = ReadWholeFile(path, bytes);
    if (read == TReadResult::NoFile) return true;
    if (read == TReadResult::Failed || !IsSettingsText(bytes)) return false;
    TIniFile ini = TIniFile::Parse(bytes);
    ini.DeleteKey(section, key);
    return ReplaceFileContents(path, ini.Serialize());
  } catch (...) {
    return false;
  }
}

}  // namespace vantrelo
