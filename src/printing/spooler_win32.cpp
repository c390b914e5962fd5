#include "printing/spooler_win32.h"

#include <initializer_list>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "base/names_win32.h"
#include "base/system_functions_win32.h"
#include "base/system_error.h"
#include "base/text_win32.h"

namespace vantrelo {

TWin32Spooler::TWin32Spooler(const wchar_t* library) : library_(library) {}

TWin32Spooler::~TWin32Spooler() = default;

const TWinspoolFunctions& TWin32Spooler::Load() {
  if (!functions_) {
    if (std::wstring_view(library_) == L"winspool.drv")
      functions_ = &Winspool();
    else
      functions_ = &other_.emplace(WinspoolFrom(library_));
  }
  return *functions_;
}

namespace {

// A spooler function the system lacks.
TError Missing() { return SystemError(ERROR_PROC_NOT_FOUND); }

// The spooler call that just failed.
TError Failed() { return LastSystemError(); }

}  // namespace

std::vector<TSpoolerPrinter> TWin32Spooler::Enumerate(unsigned long flags, unsigned long level) {
  const TWinspoolFunctions& f = Load();
  std::vector<TSpoolerPrinter> printers;
  if (!f.EnumPrintersW) return printers;
  DWORD needed = 0, count = 0;
  f.EnumPrintersW(flags, nullptr, level, nullptr, 0, &needed, &count);
  // A printer added between the two calls makes the second one ask for more; try again then.
  for (int attempt = 0; attempt < 3 && needed > 0; ++attempt) {
    // The PRINTER_INFO structures hold pointers: the buffer must be aligned for them.
    std::vector<unsigned long long> buffer((needed + sizeof(unsigned long long) - 1) / sizeof(unsigned long long));
    DWORD size = needed;
    if (!f.EnumPrintersW(flags, nullptr, level, reinterpret_cast<BYTE*>(buffer.data()), size, &needed, &count)) {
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
  const TWinspoolFunctions& f = Load();
  if (!f.GetDefaultPrinterW) return {};
  DWORD size = 0;
  f.GetDefaultPrinterW(nullptr, &size);
  if (size == 0) return {};
  std::wstring name(size, L'\0');
  if (!f.GetDefaultPrinterW(name.data(), &size)) return {};
  name.resize(wcsnlen(name.c_str(), name.size()));
  return Narrow(name);
}

std::optional<std::uint32_t> TWin32Spooler::ProcessSessionId() {
  DWORD session = 0;
  if (!ProcessIdToSessionId(GetCurrentProcessId(), &session)) return std::nullopt;
  return session;
}

TResult<TSpooler::TPrinterHandle> TWin32Spooler::Open(const std::string& name) {
  const TWinspoolFunctions& f = Load();
  if (!f.OpenPrinterW) return Missing();
  std::wstring wide = Wide(name);
  HANDLE h = nullptr;
  if (!f.OpenPrinterW(wide.data(), &h, nullptr) || !h) return Failed();
  return TPrinterHandle{h};
}

void TWin32Spooler::Close(TPrinterHandle printer) {
  const TWinspoolFunctions& f = Load();
  if (f.ClosePrinter && printer) f.ClosePrinter(printer);
}

TStatus TWin32Spooler::ReadDeviceSettings(TPrinterHandle printer, const std::string& name) {
  const TWinspoolFunctions& f = Load();
  if (!f.DocumentPropertiesW) return Missing();
  std::wstring wide = Wide(name);
  const LONG size = f.DocumentPropertiesW(nullptr, printer, wide.data(), nullptr, nullptr, 0);
  if (size <= 0) return Failed();
  std::vector<unsigned long long> devmode((static_cast<size_t>(size) + sizeof(unsigned long long) - 1) /
                                          sizeof(unsigned long long));
  auto* out = reinterpret_cast<DEVMODEW*>(devmode.data());
  if (f.DocumentPropertiesW(nullptr, printer, wide.data(), out, nullptr, DM_OUT_BUFFER) < 0) return Failed();
  return {};
}

TResult<std::uint32_t> TWin32Spooler::DriverAttributes(TPrinterHandle printer) {
  const TWinspoolFunctions& f = Load();
  if (!f.GetPrinterDriverW) return Missing();
  DWORD needed = 0;
  f.GetPrinterDriverW(printer, nullptr, 8, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_8W)) return Failed();
  // DRIVER_INFO_8W holds pointers into the same buffer: aligned for them.
  std::vector<unsigned long long> buffer((needed + sizeof(unsigned long long) - 1) / sizeof(unsigned long long));
  if (!f.GetPrinterDriverW(printer, nullptr, 8, reinterpret_cast<BYTE*>(buffer.data()), needed, &needed))
    return Failed();
  return static_cast<std::uint32_t>(reinterpret_cast<const DRIVER_INFO_8W*>(buffer.data())->dwPrinterDriverAttributes);
}

TResult<std::uint32_t> TWin32Spooler::StartDocument(TPrinterHandle printer, const char* dataType) {
  const TWinspoolFunctions& f = Load();
  if (!f.StartDocPrinterW) return Missing();
  wchar_t docName[] = L"";
  std::wstring type = Wide(dataType);
  DOC_INFO_1W info = {docName, nullptr, type.data()};
  const DWORD job = f.StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&info));
  if (job == 0) return Failed();
  return static_cast<std::uint32_t>(job);
}

TStatus TWin32Spooler::StartPage(TPrinterHandle printer) {
  const TWinspoolFunctions& f = Load();
  if (!f.StartPagePrinter) return Missing();
  if (!f.StartPagePrinter(printer)) return Failed();
  return {};
}

TStatus TWin32Spooler::Write(TPrinterHandle printer, const void* data, std::uint32_t count, std::uint32_t& written) {
  const TWinspoolFunctions& f = Load();
  written = 0;
  if (!f.WritePrinter) return Missing();
  DWORD accepted = 0;
  // WritePrinter takes a non-const buffer but does not change it.
  const BOOL ok = f.WritePrinter(printer, const_cast<void*>(data), count, &accepted);
  written = accepted;
  if (!ok) return Failed();
  return {};
}

TStatus TWin32Spooler::EndPage(TPrinterHandle printer) {
  const TWinspoolFunctions& f = Load();
  if (!f.EndPagePrinter) return Missing();
  if (!f.EndPagePrinter(printer)) return Failed();
  return {};
}

TStatus TWin32Spooler::EndDocument(TPrinterHandle printer) {
  const TWinspoolFunctions& f = Load();
  if (!f.EndDocPrinter) return Missing();
  if (!f.EndDocPrinter(printer)) return Failed();
  return {};
}

TStatus TWin32Spooler::AbortDocument(TPrinterHandle printer) {
  const TWinspoolFunctions& f = Load();
  if (!f.AbortPrinter) return Missing();
  if (!f.AbortPrinter(printer)) return Failed();
  return {};
}

namespace {

// Every job of a queue: EnumJobsW takes a count, not "all".
constexpr DWORD kMaxQueuedJobs = 0x7FFFFFFF;

// What ReadJob gives for a job the queue no longer holds.
const std::optional<TSpoolerJob> kLeft;

// JOB_INFO_1W holds pointers into its own buffer: aligned for them.
using TJobBuffer = std::vector<unsigned long long>;

TJobBuffer JobBuffer(DWORD bytes) { return TJobBuffer((bytes + sizeof(unsigned long long) - 1) / sizeof(unsigned long long)); }

TSpoolerJob JobOf(const JOB_INFO_1W& info) {
  TSpoolerJob job;
  job.Status = info.Status;
  if (info.pStatus) job.StatusText = Narrow(info.pStatus);
  return job;
}

}  // namespace

TResult<std::optional<TSpoolerJob>> TWin32Spooler::ReadJob(TPrinterHandle printer, std::uint32_t jobId) {
  const TWinspoolFunctions& f = Load();
  if (!f.GetJobW || !f.EnumJobsW) return Missing();
  DWORD needed = 0;
  f.GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  if (needed >= sizeof(JOB_INFO_1W)) {
    TJobBuffer buffer = JobBuffer(needed);
    if (f.GetJobW(printer, jobId, 1, reinterpret_cast<BYTE*>(buffer.data()), needed, &needed))
      return std::optional<TSpoolerJob>(JobOf(*reinterpret_cast<const JOB_INFO_1W*>(buffer.data())));
  }
  // GetJobW says nothing documented about a job that has left the queue: the queue is read to tell
  // that from a failure. A job added between the two calls asks for more room; then again.
  const TError getJobFailed = LastSystemError();
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD count = 0;
    needed = 0;
    if (f.EnumJobsW(printer, 0, kMaxQueuedJobs, 1, nullptr, 0, &needed, &count)) return kLeft;  // empty
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return Failed();
    TJobBuffer buffer = JobBuffer(needed);
    if (!f.EnumJobsW(printer, 0, kMaxQueuedJobs, 1, reinterpret_cast<BYTE*>(buffer.data()), needed, &needed, &count)) {
      if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) continue;
      return Failed();
    }
    const auto* jobs = reinterpret_cast<const JOB_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
      if (jobs[i].JobId == jobId) return getJobFailed;  // listed, yet GetJobW could not read it
    return kLeft;
  }
  return getJobFailed;
}

namespace {

// The Xcv interface of the standard TCP/IP port monitor, as tcpxcv.h of the Windows SDK lays it
// out (the MinGW-w64 headers lack it).
struct TConfigInfoData1 {
  BYTE Reserved[128];
  DWORD dwVersion;
};
struct TPortData1 {
  WCHAR sztPortName[64];
  DWORD dwVersion;
  DWORD dwProtocol;
  DWORD cbSize;
  DWORD dwReserved;
  WCHAR sztHostAddress[49];
  WCHAR sztSNMPCommunity[33];
  DWORD dwDoubleSpool;
  WCHAR sztQueue[33];
  WCHAR sztIPAddress[16];
  BYTE Reserved[540];
  DWORD dwPortNumber;
  DWORD dwSNMPEnabled;
  DWORD dwSNMPDevIndex;
};

std::string FixedText(const WCHAR* text, std::size_t size) { return Narrow(std::wstring(text, wcsnlen(text, size))); }

}  // namespace

TResult<std::optional<TPortConfig>> TWin32Spooler::ReadPortConfig(const std::string& port) {
  const TWinspoolFunctions& f = Load();
  if (!f.OpenPrinterW || !f.XcvDataW || !f.ClosePrinter) return Missing();
  std::wstring name = L",XcvPort " + Wide(port);
  // The monitor's documented access is SERVER_ACCESS_ADMINISTER; reading a configuration is tried
  // with less where that is refused (a user who is no administrator).
  HANDLE xcv = nullptr;
  bool opened = false;
  for (ACCESS_MASK access : {ACCESS_MASK(SERVER_ACCESS_ADMINISTER), ACCESS_MASK(SERVER_READ)}) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
    if (f.OpenPrinterW(name.data(), &xcv, &defaults) && xcv) {
      opened = true;
      break;
    }
    if (GetLastError() != ERROR_ACCESS_DENIED) break;
  }
  if (!opened) return Failed();
  TConfigInfoData1 in = {};
  in.dwVersion = 1;
  TPortData1 out = {};
  DWORD needed = 0, status = ERROR_SUCCESS;
  const BOOL called = f.XcvDataW(xcv, L"GetConfigInfo", reinterpret_cast<BYTE*>(&in), sizeof in,
                                 reinterpret_cast<BYTE*>(&out), sizeof out, &needed, &status);
  f.ClosePrinter(xcv);
  // Another monitor (a USB or a local port) does not know the call: that port has no address.
  if (!called || status != ERROR_SUCCESS) return std::optional<TPortConfig>();
  TPortConfig config;
  config.Host = FixedText(out.sztHostAddress, std::size(out.sztHostAddress));
  if (config.Host.empty()) config.Host = FixedText(out.sztIPAddress, std::size(out.sztIPAddress));
  config.Protocol = out.dwProtocol;
  config.PortNumber = out.dwPortNumber;
  return std::optional<TPortConfig>(config);
}

bool TWin32Spooler::SameName(std::string_view a, std::string_view b) { return SameTextIgnoreCase(a, b); }

}  // namespace vantrelo
