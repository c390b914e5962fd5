#include "printing/raw_print.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

#include "base/file_io_win32.h"
#include "base/handles_win32.h"
#include "base/system_error.h"
#include "base/text_win32.h"

namespace vantrelo {

namespace {

struct TFileBytes {
  std::unique_ptr<unsigned char[]> Data;
  std::uint64_t Size = 0;
};

// The file to print, read whole and closed before any printer is touched: a printer is never
// left with half a document because of the file, and the file is free again while it prints.
TFileBytes ReadFileToPrint(const std::string& fileName) {
  TFileHandle file(CreateFileW(ApiPath(fileName).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid())
    throw std::runtime_error("Unable to open file \"" + fileName + "\": " + SystemErrorText(GetLastError()));
  // A pipe or a device has no size to read to and could block for ever.
  if (GetFileType(file.Get()) != FILE_TYPE_DISK)
    throw std::runtime_error("Unable to open file \"" + fileName + "\": it is not a file on a disk.");
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.Get(), &size)) throw std::runtime_error("Stream read error");
  TFileBytes bytes;
  bytes.Size = static_cast<std::uint64_t>(size.QuadPart);
  if (bytes.Size == 0) throw std::runtime_error("The file is empty.");
  if (bytes.Size <= SIZE_MAX) bytes.Data.reset(new (std::nothrow) unsigned char[static_cast<size_t>(bytes.Size)]);
  if (!bytes.Data)
    throw std::runtime_error("The file is too large to print: its " + std::to_string(bytes.Size) +
                             " bytes do not fit in memory.");
  std::uint64_t got = 0;
  while (got < bytes.Size) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::uint64_t>(bytes.Size - got, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(file.Get(), bytes.Data.get() + got, chunk, &n, nullptr) || n == 0) break;
    got += n;
  }
  if (got < bytes.Size) throw std::runtime_error("Stream read error");
  return bytes;
}

// One raw document holding as many bytes as the spooler accepts. Returns that count.
std::uint64_t SendRaw(TPrinter& printer, const std::string& printerName, const unsigned char* data,
                      std::uint64_t size) {
  printer.SelectPrinter(printerName);
  printer.SetRawMode(true);
  printer.BeginDoc();
  std::uint64_t sent = 0;
  try {
    while (sent < size) {
      std::uint64_t accepted = 0;
      printer.Write(data + sent, size - sent, accepted);
      if (accepted < 1) break;
      sent += accepted;
    }
  } catch (...) {
    printer.EndDoc();
    throw;
  }
  printer.EndDoc();
  return sent;
}

}  // namespace

void PrintRawFile(TPrinter& printer, const std::string& fileName, const std::string& printerName) {
  TFileBytes bytes = ReadFileToPrint(fileName);
  const std::uint64_t sent = SendRaw(printer, printerName, bytes.Data.get(), bytes.Size);
  const std::uint64_t size = bytes.Size;
  bytes.Data.reset();
  if (sent < size)
    throw std::runtime_error("Only " + std::to_string(sent) + " of " + std::to_string(size) +
                             " bytes were sent to the printer.");
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesW(ApiPath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace vantrelo
