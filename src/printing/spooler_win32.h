// The Windows print spooler behind the seam. Every spooler function is loaded at run time from
// winspool.drv in the system folder, on first use: the executable imports nothing from it, so a
// winspool.drv planted beside the executable (say, in a Downloads folder) is never loaded, and a
// start that prints nothing loads no spooler at all.
#pragma once

#include "printing/spooler.h"

namespace vantrelo {

class TWin32Spooler final : public TSpooler {
 public:
  TWin32Spooler();
  ~TWin32Spooler() override;
  TWin32Spooler(const TWin32Spooler&) = delete;
  TWin32Spooler& operator=(const TWin32Spooler&) = delete;

  std::vector<TSpoolerPrinter> EnumeratePrinters() override;
  std::string DefaultPrinterName() override;
  std::optional<std::uint32_t> ProcessSessionId() override;
  THandle Open(const std::string& name) override;
  void Close(THandle printer) override;
  bool ReadDeviceSettings(THandle printer, const std::string& name) override;
  bool StartRawDocument(THandle printer) override;
  bool StartPage(THandle printer) override;
  bool Write(THandle printer, const void* data, std::uint32_t count, std::uint32_t& written) override;
  bool EndPage(THandle printer) override;
  bool EndDocument(THandle printer) override;
  std::string LastErrorText() override;
  bool SameName(std::string_view a, std::string_view b) override;

 private:
  struct TFunctions;
  const TFunctions& Load();
  bool Fail();  // records GetLastError() for LastErrorText; returns false

  TFunctions* functions_ = nullptr;
  unsigned long lastError_ = 0;
};

// The system's text for a Windows error code, without its trailing line break.
std::string SystemErrorText(unsigned long code);

// Compares two names as the spooler does: ordinal, letter case ignored (Unicode upper-casing).
bool SamePrinterName(std::string_view a, std::string_view b);

}  // namespace vantrelo
