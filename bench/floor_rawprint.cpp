// Floor: prints one file as a raw spooler document with the fewest calls: open the file, open the
// printer, ask its driver's kind (an XPS-based driver takes "XPS_PASS" and no pages, every other
// "RAW" and one page), one document, the file read and written in pieces of 256 KiB (the fastest
// size measured; the file is never held whole), end, close. Usage: floor_rawprint <file> <printer>
// The command line is split here (plain or double-quoted words): CommandLineToArgvW would load
// shell32, which under Wine costs more than the whole print.
#include <windows.h>
#include <winspool.h>

#include <cstdlib>

namespace {

constexpr DWORD kPiece = 256 * 1024;

// The next word of a command line, written in place over the line itself; null at the end.
wchar_t* NextWord(wchar_t*& p) {
  while (*p == L' ' || *p == L'\t') ++p;
  if (!*p) return nullptr;
  wchar_t* word = p;
  wchar_t* out = p;
  bool quoted = false;
  for (; *p && (quoted || (*p != L' ' && *p != L'\t')); ++p) {
    if (*p == L'"')
      quoted = !quoted;
    else
      *out++ = *p;
  }
  if (*p) ++p;
  *out = L'\0';
  return word;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  wchar_t* line = GetCommandLineW();
  NextWord(line);  // the program
  wchar_t* fileName = NextWord(line);
  wchar_t* printerName = NextWord(line);
  if (!fileName || !printerName) return 1;
  HANDLE file = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 2;
  LARGE_INTEGER size = {};
  GetFileSizeEx(file, &size);
  const unsigned long long total = static_cast<unsigned long long>(size.QuadPart);
  const DWORD capacity = total < kPiece ? static_cast<DWORD>(total) + 1 : kPiece;
  auto* piece = static_cast<unsigned char*>(std::malloc(capacity));
  if (!piece) return 2;

  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName, &printer, nullptr)) return 3;
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 8, nullptr, 0, &needed);
  auto* driver = static_cast<DRIVER_INFO_8W*>(std::malloc(needed ? needed : 1));
  const bool xps = driver && needed && GetPrinterDriverW(printer, nullptr, 8, reinterpret_cast<BYTE*>(driver), needed,
                                                         &needed) && (driver->dwPrinterDriverAttributes & 0x2);
  std::free(driver);
  wchar_t docName[] = L"";
  wchar_t raw[] = L"RAW", xpsPass[] = L"XPS_PASS";
  DOC_INFO_1W info = {docName, nullptr, xps ? xpsPass : raw};
  int rc = 3;
  if (StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info))) {
    if (!xps) StartPagePrinter(printer);
    unsigned long long sent = 0;
    bool stopped = false;
    while (sent < total && !stopped) {
      DWORD got = 0;
      if (!ReadFile(file, piece, capacity, &got, nullptr) || got == 0) break;
      for (DWORD done = 0; done < got;) {
        DWORD n = 0;
        WritePrinter(printer, piece + done, got - done, &n);
        if (n == 0) {
          stopped = true;
          break;
        }
        done += n;
        sent += n;
      }
    }
    if (!xps) EndPagePrinter(printer);
    if (!EndDocPrinter(printer)) sent = 0;
    rc = sent == total ? 0 : 3;
  }
  ClosePrinter(printer);
  CloseHandle(file);
  std::free(piece);
  return rc;
}
