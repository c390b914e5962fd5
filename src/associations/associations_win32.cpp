/*
 * Joins the association routines that take a platform to the real Windows services. Each entry
 * point builds a registry accessor, passes it on with the shell notification, and turns an
 * exception into a plain failure result.
 */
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
    const std::string settings = SettingsFileName(exePath);
    auto writeSetting = [&settings](const std::string& section, const std::string& key, const std::string& value) {
      return WriteSetting(settings, section, key, value);
    };
    return RegisterAssociations(list, {*registry, exePath, writeSetting, NotifyShellOfAssociations});
  } catch (...) {
    return false;
  }
}

std::string UnregisterAssociations() {
  try {
    std::unique_ptr<Registry> registry = MakeWin32Registry();
    return UnregisterAssociations({*registry, {}, {}, NotifyShellOfAssociations});
  } catch (...) {
    // The exception may have come before the routine's own notification, with some keys already
    // removed.
    NotifyShellOfAssociations();
    return std::string();
  }
}

}  // namespace vantrelo
