/*
 * Sends a file as one job: PrintRawFile opens it, PrintSource picks the confirmed or the plain
 * way, and OpenPrintSink makes the network or spooler end.
 */
#include "printing/raw_print.h"

#include <optional>

#include "printing/confirmed_print.h"
#include "printing/network_sink.h"
#include "printing/print_file_win32.h"
#include "printing/spooler_sink.h"

namespace vantrelo {

std::unique_ptr<TPrintSink> OpenPrintSink(TPrinter& printer, const TPrintTarget& target, std::uint64_t size,
                                          const TPrintControl& control) {
  if (target.network) return std::make_unique<TNetworkSink>(target.address, size, control);
  return std::make_unique<TSpoolerSink>(printer, target.name, size, control);
}

void PrintSource(TPrinter& printer, TPrintSource& source, const TPrintTarget& target, const TPrintControl& control) {
  if (control.confirm) {
    PrintConfirmed(printer, source, target, control);
    return;
  }
  // The sink is passed as a function, so no connection or document is begun until PumpPrint calls
  // it.
  PumpPrint(source, [&] { return OpenPrintSink(printer, target, source.Size(), control); }, control);
}

void PrintRawFile(TPrinter& printer, const std::string& fileName, const TPrintTarget& target,
                  const TPrintControl& control) {
  // The optional lets the constructor run inside the try while the file outlives it for
  // PrintSource.
  std::optional<TPrintFile> file;
  try {
    file.emplace(fileName);
  } catch (...) {
    control.Failed(TPrintFailure::File);
    throw;
  }
  PrintSource(printer, *file, target, control);
}

}  // namespace vantrelo
