// Fuzzes the reading of a network printer's address, as the settings file and the command line
// give it, and the line said about a direct address that cannot be used.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "printing/printer_address.h"

using namespace vantrelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const TResult<TPrinterAddress> parsed = ParsePrinterAddress(text);
  if (parsed) {
    const TPrinterAddress& a = parsed.Value();
    // A port of 1 to 65535 and a host with no blank, bracket or separator of a URL.
    if (a.port == 0 || a.host.empty()) std::abort();
    if (a.host.find_first_of(" []/@?#") != std::string::npos) std::abort();
    // What a message names reads back as the same address.
    const TResult<TPrinterAddress> again = ParsePrinterAddress(a.Text());
    if (!again || again.Value().host != a.host || again.Value().port != a.port) std::abort();
  } else if (parsed.Error().text.empty()) {
    std::abort();  // a refusal always says why
  }
  // A direct address passes exactly when it can be read; the line for one that cannot is a line.
  const std::string direct = "socket://" + std::string(text);
  const TStatus checked = CheckDirectAddress(direct);
  if (checked.Ok() != ParsePrinterAddress(direct).Ok()) std::abort();
  if (!checked && (checked.Error().text.empty() || checked.Error().text.find('\n') != std::string::npos)) std::abort();
  return 0;
}
