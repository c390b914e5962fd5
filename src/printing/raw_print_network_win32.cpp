// A print to wherever the target is: the spooler for an installed printer, one TCP connection for
// a network printer. The file's checks and messages are the same either way.
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "base/file_io_win32.h"
#include "base/handles_win32.h"
#include "base/system_error.h"
#include "printing/network_print.h"
#include "printing/raw_print.h"

namespace vantrelo {

void PrintRawFile(TPrinter& printer, const std::string& fileName, const TPrintTarget& target) {
  if (!target.network) {
    PrintRawFile(printer, fileName, target.name);
    return;
  }
  TFileHandle file(CreateFileW(ApiPath(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid())
    throw std::runtime_error("Unable to open file \"" + fileName + "\": " + SystemErrorText(GetLastError()));
  if (GetFileType(file.Get()) != FILE_TYPE_DISK)
    throw std::runtime_error("Unable to open file \"" + fileName + "\": it is not a file on a disk.");
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.Get(), &size)) throw std::runtime_error("Stream read error");
  if (size.QuadPart == 0) throw std::runtime_error("The file is empty.");
  SendToNetworkPrinter(target.address, static_cast<std::uint64_t>(size.QuadPart), [&](char* buffer, size_t capacity) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(capacity, 1u << 30));
    if (!ReadFile(file.Get(), buffer, want, &got, nullptr) || got == 0) throw std::runtime_error("Stream read error");
    return static_cast<size_t>(got);
  });
}

}  // namespace vantrelo
