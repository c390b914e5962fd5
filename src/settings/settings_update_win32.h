// The one read-modify-write of the settings file, with the swap as a seam: tests put a change of
// the file between the reading and the swap, as a person saving it at that moment would.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/file_stamp.h"
#include "settings/atomic_write_win32.h"
#include "settings/ini_file.h"
#include "settings/settings.h"

namespace vantrelo {

using TSwapFunction = std::function<TSwapResult(const std::string& target, std::string_view bytes,
                                                const std::optional<TFileStamp>& expected)>;

// Under the writers' lock: reads the settings file `file` (links followed), applies `change` to
// it and hands the result to `swap` (SwapFileContents) with the version it was made from. When
// the swap finds the file changed, the file is read again and `change` applied again, up to a
// bound (then KeptChanging). Without a file, `createMissing` decides between starting an empty
// one and doing nothing. A link that leads nowhere, to a folder or to a device is refused as it is.
TSettingsResult UpdateSettingsFile(const std::string& file, bool createMissing,
                                   const std::function<void(TIniFile&)>& change, const TSwapFunction& swap);

}  // namespace vantrelo
