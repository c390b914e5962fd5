#include "printing/raw_print.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "base/file_io_win32.h"
#include "printing/print_file_win32.h"

namespace vantrelo {

namespace {

// Every byte of the file into the open document, piece by piece.
void SendPieces(TPrinter& printer, TPrintFile& file) {
  // A label needs no more room than its own size.
  std::vector<unsigned char> piece(static_cast<size_t>(std::min<std::uint64_t>(file.Size(), kPrintPieceSize)));
  std::uint64_t sent = 0;
  while (file.Remaining() > 0) {
    const size_t count = file.ReadPiece(piece.data(), piece.size());
    for (size_t done = 0; done < count;) {
      std::uint64_t accepted = 0;
      printer.Write(piece.data() + done, count - done, accepted);
      if (accepted < 1)
        throw std::runtime_error("Only " + std::to_string(sent) + " of " + std::to_string(file.Size()) +
                                 " bytes were sent to the printer.");
      done += static_cast<size_t>(accepted);
      sent += accepted;
    }
  }
}

}  // namespace

void PrintRawFile(TPrinter& printer, const std::string& fileName, const std::string& printerName) {
  TPrintFile file(fileName);
  printer.SelectPrinter(printerName);
  printer.SetRawMode(true);
  printer.BeginDoc();
  try {
    SendPieces(printer, file);
  } catch (...) {
    // A cut document would print half a label, or pages of garbage from a cut page description.
    printer.AbortDoc();
    throw;
  }
  file.Close();
  printer.EndDoc();
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(ApiPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace vantrelo
