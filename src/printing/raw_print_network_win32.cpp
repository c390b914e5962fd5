// A print to wherever the target is: the spooler for an installed printer, one TCP connection for
// a network printer. The file to print, its checks, messages and pieces, are the same either way.
#include "printing/network_print.h"
#include "printing/print_file_win32.h"
#include "printing/raw_print.h"

namespace vantrelo {

void PrintRawFile(TPrinter& printer, const std::string& fileName, const TPrintTarget& target) {
  if (!target.network) {
    PrintRawFile(printer, fileName, target.name);
    return;
  }
  TPrintFile file(fileName);
  SendToNetworkPrinter(target.address, file.Size(), [&file](char* buffer, std::size_t capacity) {
    return file.ReadPiece(reinterpret_cast<unsigned char*>(buffer), capacity);
  });
}

}  // namespace vantrelo
