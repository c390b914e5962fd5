// Floor: prints one file as a raw spooler document with the fewest calls: read the file whole, open
// the printer, one document and page, write until done, end, close. Usage: floor_rawprint <file> <printer>
// The command line is split here (plain or double-quoted words): CommandLineToArgvW would load
// shell32, which under Wine costs more than the whole print.
#include <windows.h>
#include <winspool.h>

#include <cstdlib>

namespace {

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
  auto* data = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size.QuadPart)));
  if (!data) return 2;
  unsigned long long got = 0;
  while (got < static_cast<unsigned long long>(size.QuadPart)) {
    DWORD n = 0;
    if (!ReadFile(file, data + got, static_cast<DWORD>(size.QuadPart - got), &n, nullptr) || n == 0) break;
    got += n;
  }
  CloseHandle(file);

  HANDLE printer = nullptr;
  if (!OpenPrinterW(printerName, &printer, nullptr)) return 3;
  wchar_t docName[] = L"";
  wchar_t dataType[] = L"RAW";
  DOC_INFO_1W info = {docName, nullptr, dataType};
  int rc = 3;
  if (StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info))) {
    StartPagePrinter(printer);
    unsigned long long sent = 0;
    while (sent < got) {
      DWORD n = 0;
      WritePrinter(printer, data + sent, static_cast<DWORD>(got - sent), &n);
      if (n == 0) break;
      sent += n;
    }
    EndPagePrinter(printer);
    if (!EndDocPrinter(printer)) sent = 0;
    rc = sent == got ? 0 : 3;
  }
  ClosePrinter(printer);
  std::free(data);
  return rc;
}
