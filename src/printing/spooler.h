// The seam between the printer object and the Windows print spooler: exactly the spooler calls the
// printer makes. The real one loads them from the system folder (spooler_win32.h); tests hold a fake
// that can refuse documents, fail single calls or accept only part of a write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vantrelo {

// One printer as the spooler reports it (of PRINTER_INFO_2: name, port, attributes; of
// PRINTER_INFO_4, which has no port: name and attributes).
struct TSpoolerPrinter {
  std::string Name;
  std::string Port;
  std::uint32_t Attributes = 0;
};

// One job in a printer's queue, as the spooler reports it (of JOB_INFO_1: Status, pStatus).
struct TSpoolerJob {
  std::uint32_t Status = 0;  // JOB_STATUS_* bits (spooler_job.h)
  std::string StatusText;    // what the port monitor or the driver says of it, often nothing
};

// The configuration of a standard TCP/IP port (of PORT_DATA_1): where its printer is, and how it
// is sent jobs.
struct TPortConfig {
  std::string Host;  // a host name or an IP address
  std::uint32_t Protocol = 0;
  std::uint32_t PortNumber = 0;
};

// PROTOCOL_RAWTCP_TYPE and PROTOCOL_LPR_TYPE of PORT_DATA_1::dwProtocol (tcpxcv.h).
inline constexpr std::uint32_t kRawTcpProtocol = 1;
inline constexpr std::uint32_t kLprProtocol = 2;

// PRINTER_ATTRIBUTE_TS: the printer is redirected into a remote-desktop session.
inline constexpr std::uint32_t kPrinterAttributeTs = 0x8000;

// PRINTER_ATTRIBUTE_NETWORK: a connection to a printer of a print server.
inline constexpr std::uint32_t kPrinterAttributeNetwork = 0x10;

// PRINTER_DRIVER_XPS of DRIVER_INFO_8::dwPrinterDriverAttributes: an XPS-based (version 4)
// driver, which prints nothing of a document of data type "RAW" (it takes "XPS_PASS" instead).
inline constexpr std::uint32_t kPrinterDriverXps = 0x2;

// Document data types whose bytes the spooler passes on unchanged: "RAW" for every driver but the
// XPS-based ones, which take "XPS_PASS".
inline constexpr const char* kRawDataType = "RAW";
inline constexpr const char* kXpsPassDataType = "XPS_PASS";

// The largest byte count that one WritePrinter call takes (its count is a DWORD).
inline constexpr std::uint64_t kMaxWriteCount = 0xFFFFFFFFu;

class TSpooler {
 public:
  // An open printer, as the spooler names it; null means none. The printer object owns each one
  // it opens (TOpenPrinter).
  using TPrinterHandle = void*;

  virtual ~TSpooler() = default;

  // EnumPrintersW(PRINTER_ENUM_LOCAL, no server, level 2): the printers of this computer, with
  // their ports, in the spooler's order. Empty when the spooler reports nothing or the call fails.
  virtual std::vector<TSpoolerPrinter> EnumerateLocalPrinters() = 0;
  // EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, no server, level 4): every
  // printer's name and attributes, the connections to print servers' printers among them, in the
  // spooler's order. Level 4 reads the registry and asks no server, so a server that is away costs
  // nothing (at level 2 the spooler opens every connection and waits for each server that does not
  // answer). Empty when the call fails.
  virtual std::vector<TSpoolerPrinter> EnumeratePrinterNames() = 0;
  // The Windows default printer's name (GetDefaultPrinterW); empty when Windows names none.
  virtual std::string DefaultPrinterName() = 0;
  // The session of this process (ProcessIdToSessionId); nothing when the call fails.
  virtual std::optional<std::uint32_t> ProcessSessionId() = 0;

  // Every call that can fail gives the spooler's reason (a spooler function the system lacks
  // included).

  // OpenPrinterW with the name as listed.
  virtual TResult<TPrinterHandle> Open(const std::string& name) = 0;
  // ClosePrinter.
  virtual void Close(TPrinterHandle printer) = 0;
  // Reads the printer's device settings (DocumentPropertiesW).
  virtual TStatus ReadDeviceSettings(TPrinterHandle printer, const std::string& name) = 0;

  // The attributes of the printer's driver (GetPrinterDriverW, level 8:
  // dwPrinterDriverAttributes).
  virtual TResult<std::uint32_t> DriverAttributes(TPrinterHandle printer) = 0;

  // StartDocPrinter, level 1: empty document name, no output file, the given data type. The job's
  // id in the printer's queue; an error when the spooler refuses the document.
  virtual TResult<std::uint32_t> StartDocument(TPrinterHandle printer, const char* dataType) = 0;
  // StartPagePrinter.
  virtual TStatus StartPage(TPrinterHandle printer) = 0;
  // WritePrinter; `written` is what the spooler accepted (0 when it refused).
  virtual TStatus Write(TPrinterHandle printer, const void* data, std::uint32_t count, std::uint32_t& written) = 0;
  // EndPagePrinter, EndDocPrinter.
  virtual TStatus EndPage(TPrinterHandle printer) = 0;
  virtual TStatus EndDocument(TPrinterHandle printer) = 0;
  // AbortPrinter: the spooler deletes the document begun, so nothing of it prints.
  virtual TStatus AbortDocument(TPrinterHandle printer) = 0;

  // The job `jobId` of the printer's queue (GetJobW, level 1); nothing when the queue no longer
  // holds it (GetJobW fails and EnumJobsW, level 1, does not list it).
  virtual TResult<std::optional<TSpoolerJob>> ReadJob(TPrinterHandle printer, std::uint32_t jobId) = 0;

  // The configuration of the port `port` as the standard TCP/IP port monitor gives it (XcvDataW
  // "GetConfigInfo" on the handle of ",XcvPort <port>"); nothing when the port's monitor has no
  // such configuration (a USB or a local port); an error when the port cannot be opened.
  virtual TResult<std::optional<TPortConfig>> ReadPortConfig(const std::string& port) = 0;

  // Printer names are compared as the spooler compares them: whole names, letter case ignored.
  virtual bool SameName(std::string_view a, std::string_view b) = 0;
};

}  // namespace vantrelo
