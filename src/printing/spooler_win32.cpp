#include "printing/spooler_win32.h"

#include <windows.h>
#include <winspool.h>

#include <memory>

#include "base/text_win32.h"

namespace vantrelo {

struct TWin32Spooler::TFunctions {
  HMODULE Library = nullptr;
  decltype(&::EnumPrintersW) EnumPrintersFn = nullptr;
  decltype(&::GetDefaultPrinterW) GetDefaultPrinterFn = nullptr;
  decltype(&::OpenPrinterW) OpenPrinterFn = nullptr;
  decltype(&::ClosePrinter) ClosePrinterFn = nullptr;
  decltype(&::DocumentPropertiesW) DocumentPropertiesFn = nullptr;
  decltype(&::StartDocPrinterW) StartDocPrinterFn = nullptr;
  decltype(&::StartPagePrinter) StartPagePrinterFn = nullptr;
  decltype(&::WritePrinter) WritePrinterFn = nullptr;
  decltype(&::EndPagePrinter) EndPagePrinterFn = nullptr;
  decltype(&::EndDocPrinter) EndDocPrinterFn = nullptr;
};

namespace {

template <typename F>
void Resolve(HMODULE library, const char* name, F& function) {
  function = library ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

// The error a call reports when the spooler library or one of its functions is missing.
constexpr DWORD kMissing = ERROR_PROC_NOT_FOUND;

}  // namespace

TWin32Spooler::TWin32Spooler() = default;

TWin32Spooler::~TWin32Spooler() {
  if (functions_ && functions_->Library) FreeLibrary(functions_->Library);
  delete functions_;
}

const TWin32Spooler::TFunctions& TWin32Spooler::Load() {
  if (functions_) return *functions_;
  auto f = std::make_unique<TFunctions>();
  // From the system folder only, never from the executable's folder or the current directory.
  f->Library = LoadLibraryExW(L"winspool.drv", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  Resolve(f->Library, "EnumPrintersW", f->EnumPrintersFn);
  Resolve(f->Library, "GetDefaultPrinterW", f->GetDefaultPrinterFn);
  Resolve(f->Library, "OpenPrinterW", f->OpenPrinterFn);
  Resolve(f->Library, "ClosePrinter", f->ClosePrinterFn);
  Resolve(f->Library, "DocumentPropertiesW", f->DocumentPropertiesFn);
  Resolve(f->Library, "StartDocPrinterW", f->StartDocPrinterFn);
  Resolve(f->Library, "StartPagePrinter", f->StartPagePrinterFn);
  Resolve(f->Library, "WritePrinter", f->WritePrinterFn);
  Resolve(f->Library, "EndPagePrinter", f->EndPagePrinterFn);
  Resolve(f->Library, "EndDocPrinter", f->EndDocPrinterFn);
  functions_ = f.release();
  return *functions_;
}

bool TWin32Spooler::Fail() {
  lastError_ = GetLastError();
  return false;
}

std::vector<TSpoolerPrinter> TWin32Spooler::EnumeratePrinters() {
  const TFunctions& f = Load();
  std::vector<TSpoolerPrinter> printers;
  if (!f.EnumPrintersFn) return printers;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  DWORD needed = 0, count = 0;
  f.EnumPrintersFn(flags, nullptr, 2, nullptr, 0, &needed, &count);
  // A printer added between the two calls makes the second one ask for more; try again then.
  for (int attempt = 0; attempt < 3 && needed > 0; ++attempt) {
    // PRINTER_INFO_2W holds pointers: the buffer must be aligned for them.
    std::vector<unsigned long long> buffer((needed + sizeof(unsigned long long) - 1) / sizeof(unsigned long long));
    DWORD size = needed;
    if (!f.EnumPrintersFn(flags, nullptr, 2, reinterpret_cast<BYTE*>(buffer.data()), size, &needed, &count)) {
      if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > size) continue;
      return printers;
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      TSpoolerPrinter p;
      if (info[i].pPrinterName) p.Name = Narrow(info[i].pPrinterName);
      if (info[i].pPortName) p.Port = Narrow(info[i].pPortName);
      if (info[i].pDriverName) p.Driver = Narrow(info[i].pDriverName);
      p.Attributes = info[i].Attributes;
      printers.push_back(std::move(p));
    }
    return printers;
  }
  return printers;
}

std::string TWin32Spooler::DefaultPrinterName() {
  // Every 64-bit Windows has GetDefaultPrinterW; the profile fallback of very old versions is moot.
  const TFunctions& f = Load();
  if (!f.GetDefaultPrinterFn) return {};
  DWORD size = 0;
  f.GetDefaultPrinterFn(nullptr, &size);
  if (size == 0) return {};
  std::wstring name(size, L'\0');
  if (!f.GetDefaultPrinterFn(name.data(), &size)) return {};
  name.resize(wcsnlen(name.c_str(), name.size()));
  return Narrow(name);
}

std::optional<std::uint32_t> TWin32Spooler::ProcessSessionId() {
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return std::nullopt;
  return session;
}

TSpooler::THandle TWin32Spooler::Open(const std::string& name) {
  const TFunctions& f = Load();
  if (!f.OpenPrinterFn) {
    lastError_ = kMissing;
    return nullptr;
  }
  std::wstring wide = Wide(name);
  HANDLE h = nullptr;
  if (!f.OpenPrinterFn(wide.data(), &h, nullptr) || !h) {
    Fail();
    return nullptr;
  }
  return h;
}

void TWin32Spooler::Close(THandle printer) {
  const TFunctions& f = Load();
  if (f.ClosePrinterFn && printer) f.ClosePrinterFn(printer);
}

bool TWin32Spooler::ReadDeviceSettings(THandle printer, const std::string& name) {
  const TFunctions& f = Load();
  if (!f.DocumentPropertiesFn) return false;
  std::wstring wide = Wide(name);
  const LONG size = f.DocumentPropertiesFn(nullptr, printer, wide.data(), nullptr, nullptr, 0);
  if (size <= 0) return Fail();
  std::vector<unsigned long long> devmode((static_cast<size_t>(size) + sizeof(unsigned long long) - 1) /
                                          sizeof(unsigned long long));
  auto* out = reinterpret_cast<DEVMODEW*>(devmode.data());
  if (f.DocumentPropertiesFn(nullptr, printer, wide.data(), out, nullptr, DM_OUT_BUFFER) < 0) return Fail();
  return true;
}

bool TWin32Spooler::StartRawDocument(THandle printer) {
  const TFunctions& f = Load();
  if (!f.StartDocPrinterFn) return false;
  wchar_t docName[] = L"";
  wchar_t dataType[] = L"RAW";
  DOC_INFO_1W info = {docName, nullptr, dataType};
  if (f.StartDocPrinterFn(printer, 1, reinterpret_cast<BYTE*>(&info)) == 0) return Fail();
  return true;
}

bool TWin32Spooler::StartPage(THandle printer) {
  const TFunctions& f = Load();
  return f.StartPagePrinterFn && (f.StartPagePrinterFn(printer) || Fail());
}

bool TWin32Spooler::Write(THandle printer, const void* data, std::uint32_t count, std::uint32_t& written) {
  const TFunctions& f = Load();
  written = 0;
  if (!f.WritePrinterFn) return false;
  DWORD accepted = 0;
  // WritePrinter takes a non-const buffer but does not change it.
  const BOOL ok = f.WritePrinterFn(printer, const_cast<void*>(data), count, &accepted);
  written = accepted;
  return ok || Fail();
}

bool TWin32Spooler::EndPage(THandle printer) {
  const TFunctions& f = Load();
  return f.EndPagePrinterFn && (f.EndPagePrinterFn(printer) || Fail());
}

bool TWin32Spooler::EndDocument(THandle printer) {
  const TFunctions& f = Load();
  return f.EndDocPrinterFn && (f.EndDocPrinterFn(printer) || Fail());
}

std::string TWin32Spooler::LastErrorText() { return SystemErrorText(lastError_); }

bool TWin32Spooler::SameName(std::string_view a, std::string_view b) { return SamePrinterName(a, b); }

std::string SystemErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string result;
  if (n && text) result = Narrow(std::wstring_view(text, n));
  if (text) LocalFree(text);
  while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == ' '))
    result.pop_back();
  if (result.empty()) result = "System error " + std::to_string(code);
  return result;
}

bool SamePrinterName(std::string_view a, std::string_view b) {
  const std::wstring wa = Wide(a), wb = Wide(b);
  if (wa.size() > 0x7FFFFFFF || wb.size() > 0x7FFFFFFF) return false;
  return CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(), static_cast<int>(wb.size()),
                              TRUE) == CSTR_EQUAL;
}

}  // namespace vantrelo
