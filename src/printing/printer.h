// The printer object: the one place that talks to the print spooler. It keeps the list of
// installed printers (filled on first use, kept for the process), the selected printer and its
// open handle, and sends raw documents whose bytes the spooler passes on unchanged. Start-up makes
// one and hands it to the commands and the window; tests make theirs over a fake spooler.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/unique_handle.h"
#include "printing/printer_address.h"
#include "printing/spooler.h"

namespace vantrelo {

// Raised by the printer object with one of its fixed message texts.
class EPrinter : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TPrinter {
 public:
  virtual ~TPrinter() = default;

  // The installed printers, the Windows default printer first. The first use fills the list and
  // selects its first entry (an error opening it is ignored: then none is selected). That entry is
  // opened when the selection is first needed, not by listing alone: a window that only shows the
  // list does not wait for the spooler to open a printer.
  virtual const std::vector<TSpoolerPrinter>& Printers() = 0;
  std::vector<std::string> PrinterNames();
  // Position of a name in the list, letter case ignored; -1 when absent.
  virtual int IndexOf(std::string_view name) = 0;
  // Whether two printer names name the same printer, as the spooler compares them: the one rule
  // for every comparison of printer names (the list, network printers, the window's choice).
  virtual bool SameName(std::string_view a, std::string_view b) = 0;
  // The selected printer's position, or -1.
  virtual int PrinterIndex() = 0;

  // Refreshes the list and selects its first entry: the Windows default printer when it names one,
  // else the first printer reported. Does nothing when no printer is selected. Raises "Unable to
  // set default printer!" when that entry cannot be opened; the previous printer stays selected.
  virtual void SetToDefaultPrinter() = 0;
  // The selected printer's name; the first entry's when none is selected; empty for an empty list.
  virtual std::string PrinterName() = 0;

  // Selects a listed printer by name (letter case ignored): opens it and reads its device settings.
  // Nothing happens for an empty name, an empty list, or the printer already selected and open.
  virtual void SelectPrinter(const std::string& name) = 0;

  virtual void SetRawMode(bool on) = 0;
  virtual bool RawMode() const = 0;
  // Begins one document on the selected printer (the first entry if none is selected) whose bytes
  // the spooler passes on unchanged: data type "RAW" with one page, or "XPS_PASS" and no page
  // calls for a printer with an XPS-based driver (its driver cannot print "RAW"). A document the
  // spooler refuses, or whose page it refuses, raises "The printer refused the document: " with
  // the spooler's reason; none is left behind (a begun one is aborted) and the printer is closed,
  // to be opened again by the next selection.
  virtual void BeginDoc() = 0;
  // Hands the spooler up to `count` bytes (at most what one spooler write takes); `written` is
  // what it accepted, 0 when there is no open printer or it refused them.
  virtual void Write(const void* data, std::uint64_t count, std::uint64_t& written) = 0;
  // Ends the page and the document; the spooler then prints it. Raises when the spooler fails to
  // end the document (it then holds no job to print).
  virtual void EndDoc() = 0;
  // Abandons the open document: the spooler deletes what it holds and nothing of it prints. The
  // printer is closed, to be opened again by the next selection. Does nothing when no document
  // is open; raises nothing (it is called while another error is being reported).
  virtual void AbortDoc() = 0;
  virtual bool Printing() const = 0;

  // The queue's id of the document begun last (0 before any): it stays in the queue after EndDoc
  // until the spooler has handed it to the printer.
  virtual std::uint32_t JobId() const = 0;
  // That job as the queue holds it now; nothing once it has left the queue. An error when the
  // spooler cannot say (the printer is no longer open included).
  virtual TResult<std::optional<TSpoolerJob>> ReadJob() = 0;

  // Where a listed printer can be asked over the network: the address of its standard TCP/IP port
  // when that sends raw jobs (its own port number; an LPR port's raw one is not known). Nothing
  // for any other port, and for a printer of a print server (whose port is the server's); an error
  // when the port cannot be read.
  virtual TResult<std::optional<TPrinterAddress>> PortAddress(const std::string& name) = 0;
};

// Closes an open printer through the spooler that opened it.
struct TPrinterCloser {
  using Type = TSpooler::TPrinterHandle;
  TSpooler* spooler = nullptr;
  static Type Invalid() { return nullptr; }
  bool Close(Type printer) const {
    spooler->Close(printer);
    return true;
  }
};
// An open printer, closed on every path once it is no longer needed.
using TOpenPrinter = TUniqueHandle<TPrinterCloser>;

// The printer object over the Windows spooler (or over any other spooler seam).
class TWinPrinter final : public TPrinter {
 public:
  explicit TWinPrinter(TSpooler& spooler);
  ~TWinPrinter() override;
  TWinPrinter(const TWinPrinter&) = delete;
  TWinPrinter& operator=(const TWinPrinter&) = delete;

  const std::vector<TSpoolerPrinter>& Printers() override;
  int IndexOf(std::string_view name) override;
  bool SameName(std::string_view a, std::string_view b) override { return spooler_.SameName(a, b); }
  int PrinterIndex() override;
  void SetToDefaultPrinter() override;
  std::string PrinterName() override;
  void SelectPrinter(const std::string& name) override;
  void SetRawMode(bool on) override;
  bool RawMode() const override { return rawMode_; }
  void BeginDoc() override;
  void Write(const void* data, std::uint64_t count, std::uint64_t& written) override;
  void EndDoc() override;
  void AbortDoc() override;
  bool Printing() const override { return printing_; }
  std::uint32_t JobId() const override { return jobId_; }
  TResult<std::optional<TSpoolerJob>> ReadJob() override;
  TResult<std::optional<TPrinterAddress>> PortAddress(const std::string& name) override;

 private:
  void EnsureList();
  void Enumerate();
  // Opens the first entry if the first filling left that to be done (see Printers()).
  void SelectFirstIfPending();
  // Opens list entry `index` and reads its device settings; on success it becomes the selected
  // printer and the previous one is closed. `asked` is the name the caller used, for the message.
  void Open(int index, const std::string& asked);

  TSpooler& spooler_;
  std::vector<TSpoolerPrinter> list_;
  bool enumerated_ = false;
  bool firstPending_ = false;  // the list was filled and its first entry is still to be opened
  int selected_ = -1;
  TOpenPrinter handle_;  // the selected printer's, or none
  bool printing_ = false;
  bool pageStarted_ = false;  // the open document has a page to end
  bool rawMode_ = false;
  std::uint32_t jobId_ = 0;
};

}  // namespace vantrelo
