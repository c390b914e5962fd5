#include "printing/raw_print.h"

#include <windows.h>

#include <memory>

#include "base/file_io_win32.h"
#include "printing/network_print.h"
#include "printing/print_file_win32.h"
#include "printing/spooler_sink.h"

namespace vantrelo {

void PrintRawFile(TPrinter& printer, const std::string& fileName, const TPrintTarget& target,
                  const TPrintControl& control) {
  std::unique_ptr<TPrintFile> file;
  try {
    file = std::make_unique<TPrintFile>(fileName);
  } catch (...) {
    control.Failed(TPrintFailure::File);
    throw;
  }
  if (target.network) {
    PrintToNetworkPrinter(*file, target.address, control);
    return;
  }
  const std::unique_ptr<TPrintSink> sink =
      OpenSink(control, [&] { return std::make_unique<TSpoolerSink>(printer, target.name, file->Size()); });
  PumpPrint(*file, *sink, control);
}

void PrintRawFile(TPrinter& printer, const std::string& fileName, const std::string& printerName) {
  PrintRawFile(printer, fileName, TPrintTarget{printerName, false, {}});
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(ApiPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace vantrelo
