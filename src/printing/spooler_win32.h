// The Windows print spooler behind the seam. Every spooler function comes from the table of
// functions loaded at run time (winspool.drv in the system folder, on first use): the executable
// imports nothing from it, so a winspool.drv planted beside the executable (say, in a Downloads
// folder) is never loaded, and a start that prints nothing loads no spooler at all.
#pragma once

#include <optional>

#include "base/system_functions_win32.h"
#include "printing/spooler.h"

namespace vantrelo {

class TWin32Spooler final : public TSpooler {
 public:
  // `library` is the spooler's file name in the system folder; tests name one that lacks it.
  explicit TWin32Spooler(const wchar_t* library = L"winspool.drv");
  ~TWin32Spooler() override;
  TWin32Spooler(const TWin32Spooler&) = delete;
  TWin32Spooler& operator=(const TWin32Spooler&) = delete;

  std::vector<TSpoolerPrinter> EnumerateLocalPrinters() override;
  std::vector<TSpoolerPrinter> EnumeratePrinterNames() override;
  std::string DefaultPrinterName() override;
  std::optional<std::uint32_t> ProcessSessionId() override;
  TResult<TPrinterHandle> Open(const std::string& name) override;
  void Close(TPrinterHandle printer) override;
  TStatus ReadDeviceSettings(TPrinterHandle printer, const std::string& name) override;
  TResult<std::uint32_t> DriverAttributes(TPrinterHandle printer) override;
  TResult<std::uint32_t> StartDocument(TPrinterHandle printer, const char* dataType) override;
  TStatus StartPage(TPrinterHandle printer) override;
  TStatus Write(TPrinterHandle printer, const void* data, std::uint32_t count, std::uint32_t& written) override;
  TStatus EndPage(TPrinterHandle printer) override;
  TStatus EndDocument(TPrinterHandle printer) override;
  TStatus AbortDocument(TPrinterHandle printer) override;
  TResult<std::optional<TSpoolerJob>> ReadJob(TPrinterHandle printer, std::uint32_t jobId) override;
  TResult<std::optional<TPortConfig>> ReadPortConfig(const std::string& port) override;
  bool SameName(std::string_view a, std::string_view b) override;

 private:
  const TWinspoolFunctions& Load();
  // EnumPrintersW with `flags` at `level` (2 or 4), in the spooler's order.
  std::vector<TSpoolerPrinter> Enumerate(unsigned long flags, unsigned long level);

  const wchar_t* library_;
  const TWinspoolFunctions* functions_ = nullptr;
  std::optional<TWinspoolFunctions> other_;  // another file's, for a test
};

}  // namespace vantrelo
