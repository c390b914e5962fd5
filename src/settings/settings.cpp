#include "settings/settings.h"

#include "base/options.h"

namespace vantrelo {

std::string SettingsFileName() {
  const std::string& exe = Args().ParamStr(0);
  size_t cut = exe.find_last_of("\\/:");
  std::string folder = cut == std::string::npos ? std::string() : exe.substr(0, cut + 1);
  return folder + "vantrelo.ini";
}

bool IsSettingsText(std::string_view bytes) {
  const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  if (!utf16) return bytes.find('\0') == std::string_view::npos;
  if (bytes.size() % 2 != 0) return false;  // a stray byte that no rewrite could keep
  for (size_t i = 2; i < bytes.size(); i += 2)
    if (bytes[i] == '\0' && bytes[i + 1] == '\0') return false;
  return true;
}

}  // namespace vantrelo
