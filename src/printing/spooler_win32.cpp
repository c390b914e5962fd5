#include "printing/spooler_win32.h"

#include <windows.h>
#include <winspool.h>

#include "base/handles_win32.h"
#include "base/system_error.h"
#include "base/text_win32.h"

namespace vantrelo {

struct TWin32Spooler::TFunctions {
  TLibraryHandle Library;
  decltype(&::EnumPrintersW) EnumPrintersFn = nullptr;
  decltype(&::GetDefaultPrinterW) GetDefaultPrinterFn = nullptr;
  decltype(&::OpenPrinterW) OpenPrinterFn = nullptr;
  decltype(&::ClosePrinter) ClosePrinterFn = nullptr;
  decltype(&::DocumentPropertiesW) DocumentPropertiesFn = nullptr;
  decltype(&::GetPrinterDriverW) GetPrinterDriverFn = nullptr;
  decltype(&::StartDocPrinterW) StartDocPrinterFn = nullptr;
  decltype(&::StartPagePrinter) StartPagePrinterFn = nullptr;
  decltype(&::WritePrinter) WritePrinterFn = nullptr;
  decltype(&::EndPagePrinter) EndPagePrinterFn = nullptr;
  decltype(&::EndDocPrinter) EndDocPrinterFn = nullptr;
  decltype(&::AbortPrinter) AbortPrinterFn = nullptr;
};

namespace {

template <typename F>
void Resolve(HMODULE library, const char* name, F& function) {
  function = library ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name))) : nullptr;
}

}  // namespace

TWin32Spooler::TWin32Spooler(const wchar_t* library) : library_(library) {}

TWin32Spooler::~TWin32Spooler() = default;

const TWin32Spooler::TFunctions& TWin32Spooler::Load() {
  if (functions_) return *functions_;
  auto f = std::make_unique<TFunctions>();
  // From the system folder only, never from the executable's folder or the current directory.
  f->Library.Reset(LoadLibraryExW(library_, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  const HMODULE library = f->Library.Get();
  Resolve(library, "EnumPrintersW", f->EnumPrintersFn);
  Resolve(library, "GetDefaultPrinterW", f->GetDefaultPrinterFn);
  Resolve(library, "OpenPrinterW", f->OpenPrinterFn);
  Resolve(library, "ClosePrinter", f->ClosePrinterFn);
  Resolve(library, "DocumentPropertiesW", f->DocumentPropertiesFn);
  Resolve(library, "GetPrinterDriverW", f->GetPrinterDriverFn);
  Resolve(library, "StartDocPrinterW", f->StartDocPrinterFn);
  Resolve(library, "StartPagePrinter", f->StartPagePrinterFn);
  Resolve(library, "WritePrinter", f->WritePrinterFn);
  Resolve(library, "EndPagePrinter", f->EndPagePrinterFn);
  Resolve(library, "EndDocPrinter", f->EndDocPrinterFn);
  Resolve(library, "AbortPrinter", f->AbortPrinterFn);
  functions_ = std::move(f);
  return *functions_;
}

bool TWin32Spooler::Fail() {
  lastError_ = GetLastError();
  return false;
}

bool TWin32Spooler::Missing() {
  lastError_ = ERROR_PROC_NOT_FOUND;
  return false;
}

std::vector<TSpoolerPrinter> TWin32Spooler::Enumerate(unsigned long flags, unsigned long level) {
  const TFunctions& f = Load();
  std::vector<TSpoolerPrinter> printers;
  if (!f.EnumPrintersFn) return printers;
  DWORD needed = 0, count = 0;
  f.EnumPrintersFn(flags, nullptr, level, nullptr, 0, &needed, &count);
  // A printer added between the two calls makes the second one ask for more; try again then.
  for (int attempt = 0; attempt < 3 && needed > 0; ++attempt) {
    // The PRINTER_INFO structures hold pointers: the buffer must be aligned for them.
    std::vector<unsigned long long> buffer((needed + sizeof(unsigned long long) - 1) / sizeof(unsigned long long));
    DWORD size = needed;
    if (!f.EnumPrintersFn(flags, nullptr, level, reinterpret_cast<BYTE*>(buffer.data()), size, &needed, &count)) {
      if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > size) continue;
      return printers;
    }
    for (DWORD i = 0; i < count; ++i) {
      TSpoolerPrinter p;
      if (level == 2) {
        const PRINTER_INFO_2W& info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())[i];
        if (info.pPrinterName) p.Name = Narrow(info.pPrinterName);
        if (info.pPortName) p.Port = Narrow(info.pPortName);
        p.Attributes = info.Attributes;
      } else {
        const PRINTER_INFO_4W& info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data())[i];
        if (info.pPrinterName) p.Name = Narrow(info.pPrinterName);
        p.Attributes = info.Attributes;
      }
      printers.push_back(std::move(p));
    }
    return printers;
  }
  return printers;
}

std::vector<TSpoolerPrinter> TWin32Spooler::EnumerateLocalPrinters() { return Enumerate(PRINTER_ENUM_LOCAL, 2); }

std::vector<TSpoolerPrinter> TWin32Spooler::EnumeratePrinterNames() {
  return Enumerate(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, 4);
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

TSpooler::TPrinterHandle TWin32Spooler::Open(const std::string& name) {
  const TFunctions& f = Load();
  if (!f.OpenPrinterFn) {
    Missing();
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

void TWin32Spooler::Close(TPrinterHandle printer) {
  const TFunctions& f = Load();
  if (f.ClosePrinterFn && printer) f.ClosePrinterFn(printer);
}

bool TWin32Spooler::ReadDeviceSettings(TPrinterHandle printer, const std::string& name) {
  const TFunctions& f = Load();
  if (!f.DocumentPropertiesFn) return Missing();
  std::wstring wide = Wide(name);
  const LONG size = f.DocumentPropertiesFn(nullptr, printer, wide.data(), nullptr, nullptr, 0);
  if (size <= 0) return Fail();
  std::vector<unsigned long long> devmode((static_cast<size_t>(size) + sizeof(unsigned long long) - 1) /
                                          sizeof(unsigned long long));
  auto* out = reinterpret_cast<DEVMODEW*>(devmode.data());
  if (f.DocumentPropertiesFn(nullptr, printer, wide.data(), out, nullptr, DM_OUT_BUFFER) < 0) return Fail();
  return true;
}

std::optional<std::uint32_t> TWin32Spooler::DriverAttributes(TPrinterHandle printer) {
  const TFunctions& f = Load();
  if (!f.GetPrinterDriverFn) {
    Missing();
    return std::nullopt;
  }
  DWORD needed = 0;
  f.GetPrinterDriverFn(printer, nullptr, 8, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_8W)) {
    Fail();
    return std::nullopt;
  }
  // DRIVER_INFO_8W holds pointers into the same buffer: aligned for them.
  std::vector<unsigned long long> buffer((needed + sizeof(unsigned long long) - 1) / sizeof(unsigned long long));
  if (!f.GetPrinterDriverFn(printer, nullptr, 8, reinterpret_cast<BYTE*>(buffer.data()), needed, &needed)) {
    Fail();
    return std::nullopt;
  }
  return reinterpret_cast<const DRIVER_INFO_8W*>(buffer.data())->dwPrinterDriverAttributes;
}

bool TWin32Spooler::StartDocument(TPrinterHandle printer, const char* dataType) {
  const TFunctions& f = Load();
  if (!f.StartDocPrinterFn) return Missing();
  wchar_t docName[] = L"";
  std::wstring type = Wide(dataType);
  DOC_INFO_1W info = {docName, nullptr, type.data()};
  if (f.StartDocPrinterFn(printer, 1, reinterpret_cast<BYTE*>(&info)) == 0) return Fail();
  return true;
}

bool TWin32Spooler::StartPage(TPrinterHandle printer) {
  const TFunctions& f = Load();
  if (!f.StartPagePrinterFn) return Missing();
  return f.StartPagePrinterFn(printer) || Fail();
}

bool TWin32Spooler::Write(TPrinterHandle printer, const void* data, std::uint32_t count, std::uint32_t& written) {
  const TFunctions& f = Load();
  written = 0;
  if (!f.WritePrinterFn) return Missing();
  DWORD accepted = 0;
  // WritePrinter takes a non-const buffer but does not change it.
  const BOOL ok = f.WritePrinterFn(printer, const_cast<void*>(data), count, &accepted);
  written = accepted;
  return ok || Fail();
}

bool TWin32Spooler::EndPage(TPrinterHandle printer) {
  const TFunctions& f = Load();
  if (!f.EndPagePrinterFn) return Missing();
  return f.EndPagePrinterFn(printer) || Fail();
}

bool TWin32Spooler::EndDocument(TPrinterHandle printer) {
  const TFunctions& f = Load();
  if (!f.EndDocPrinterFn) return Missing();
  return f.EndDocPrinterFn(printer) || Fail();
}

bool TWin32Spooler::AbortDocument(TPrinterHandle printer) {
  const TFunctions& f = Load();
  if (!f.AbortPrinterFn) return Missing();
  return f.AbortPrinterFn(printer) || Fail();
}

std::string TWin32Spooler::LastErrorText() { return SystemErrorText(lastError_); }

bool TWin32Spooler::SameName(std::string_view a, std::string_view b) { return SameTextIgnoreCase(a, b); }

}  // namespace vantrelo
