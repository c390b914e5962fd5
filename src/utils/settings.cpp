/*
 * Puts vantrelo.ini beside argument 0: C:\Apps\tool.exe gives C:\Apps\vantrelo.ini, a bare
 * tool.exe just vantrelo.ini.
 */
#include "utils/settings.h"

#include "utils/options.h"

namespace vantrelo {

std::string SettingsFileName() {
  const std::string& exe = Args().ParamStr(0);
  size_t cut = exe.find_last_of("\\/:");
  std::string folder = cut == std::string::npos ? std::string() : exe.substr(0, cut + 1);
  return folder + "vantrelo.ini";
}

}  // namespace vantrelo
