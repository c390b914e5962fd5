// Floor: prints one file as a raw spooler document with the fewest calls: read the file whole, open
// the printer, one document and page, write until done, end, close. Usage: floor_rawprint <file> <printer>
#include <windows.h>
#include <winspool.h>

#include <cstdlib>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 3) return 1;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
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
  if (!OpenPrinterW(argv[2], &printer, nullptr)) return 3;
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
    EndDocPrinter(printer);
    rc = sent == got ? 0 : 3;
  }
  ClosePrinter(printer);
  std::free(data);
  return rc;
}
