#include <windows.h>
#include <shlobj.h>

#include "associations/associations.h"
#include "settings/settings.h"

namespace vantrelo {

namespace {

void NotifyShellOfAssociations() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

}  // namespace

bool RegisterAssociations(const std::string& list, const std::string& exePath) {
  try {
    std::unique_ptr<Registry> registry = MakeWin32Registry();
    return RegisterAssociations(list, {*registry, exePath, WriteSetting, NotifyShellOfAssociations});
  } catch (...) {
    return false;
  }
}

std::string UnregisterAssociations() {
  try {
    std::unique_ptr<Registry> registry = MakeWin32Registry();
    return UnregisterAssociations({*registry, {}, WriteSetting, NotifyShellOfAssociations});
  } catch (...) {
    NotifyShellOfAssociations();
    return std::string();
  }
}

}  // namespace vantrelo
