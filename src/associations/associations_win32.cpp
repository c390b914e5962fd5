#include <windows.h>
#include <shlobj.h>

#include "associations/associations.h"
#include "base/options.h"
#include "settings/settings.h"

namespace vantrelo {

namespace {

void NotifyShellOfAssociations() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

}  // namespace

bool RegisterAssociations(const std::string& list) {
  try {
    std::unique_ptr<Registry> registry = MakeWin32Registry();
    return RegisterAssociations(list, {*registry, Args().ParamStr(0), WriteSetting, NotifyShellOfAssociations});
  } catch (...) {
    return false;
  }
}

std::string UnregisterAssociations() {
  try {
    std::unique_ptr<Registry> registry = MakeWin32Registry();
    return UnregisterAssociations({*registry, Args().ParamStr(0), WriteSetting, NotifyShellOfAssociations});
  } catch (...) {
    NotifyShellOfAssociations();
    return std::string();
  }
}

}  // namespace vantrelo
