// Floor: prints one file as a raw spooler document with the fewest calls: open the file, open the
// printer, one document and page, the file read and written in pieces of 256 KiB (the fastest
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
  wchar_t docName[] = L"";
  wchar_t dataType[] = L"RAW";
  DOC_INFO_1W info = {docName, nullptr, dataType};
  int rc = 3;
  if (StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info))) {
    StartPagePrinter(printer);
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
    EndPagePrinter(printer);
    if (!EndDocPrinter(printer)) sent = 0;
    rc = sent == total ? 0 : 3;
  }
  ClosePrinter(printer);
  CloseHandle(file);
  std::free(piece);
  return rc;
}
