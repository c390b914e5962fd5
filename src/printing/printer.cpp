#include "printing/printer.h"

#include <algorithm>
#include <optional>

#include "printing/printer_list.h"

namespace vantrelo {

namespace {
const char kPrinting[] = "Printer is printing";
}  // namespace

std::vector<std::string> TPrinter::PrinterNames() {
  std::vector<std::string> names;
  for (const TSpoolerPrinter& p : Printers()) names.push_back(p.Name);
  return names;
}

TWinPrinter::TWinPrinter(TSpooler& spooler) : spooler_(spooler), handle_(nullptr, TPrinterCloser{&spooler}) {}

TWinPrinter::~TWinPrinter() = default;

void TWinPrinter::Enumerate() {
  const std::string defaultName = spooler_.DefaultPrinterName();
  const std::optional<std::uint32_t> session = spooler_.ProcessSessionId();
  // Connections at level 4 only: a print server that is away must not hold up the list.
  const std::vector<TSpoolerPrinter> names = spooler_.EnumeratePrinterNames();
  list_ = OrderPrinterList(MergePrinterLists(spooler_.EnumerateLocalPrinters(), names), defaultName, session,
                           [this](std::string_view a, std::string_view b) { return spooler_.SameName(a, b); });
  enumerated_ = true;
}

void TWinPrinter::EnsureList() {
  if (enumerated_) return;
  Enumerate();
  firstPending_ = !list_.empty() && selected_ < 0;
}

void TWinPrinter::SelectFirstIfPending() {
  EnsureList();
  if (!firstPending_) return;
  firstPending_ = false;
  if (selected_ >= 0 || list_.empty()) return;
  try {
    Open(0, list_[0].Name);
  } catch (const EPrinter&) {
    // No printer selected; the list stays usable.
  }
}

int TWinPrinter::PrinterIndex() {
  SelectFirstIfPending();
  return selected_;
}

const std::vector<TSpoolerPrinter>& TWinPrinter::Printers() {
  EnsureList();
  return list_;
}

int TWinPrinter::IndexOf(std::string_view name) {
  EnsureList();
  for (size_t i = 0; i < list_.size(); ++i)
    if (spooler_.SameName(list_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

void TWinPrinter::Open(int index, const std::string& asked) {
  const std::string name = list_[static_cast<size_t>(index)].Name;
  const TResult<TSpooler::TPrinterHandle> open = spooler_.Open(name);
  if (!open) throw EPrinter("OpenPrinter exception : " + open.Error().text);
  TOpenPrinter opened(open.Value(), TPrinterCloser{&spooler_});
  if (!spooler_.ReadDeviceSettings(opened.Get(), name)) throw EPrinter("Printer \"" + asked + "\" doesn't exist.");
  handle_ = std::move(opened);  // closes the previous printer
  selected_ = index;
}

void TWinPrinter::SetToDefaultPrinter() {
  SelectFirstIfPending();
  if (selected_ < 0) return;
  if (printing_) throw EPrinter(kPrinting);  // a refresh would close the printer under the document
  const std::string previousName = list_[static_cast<size_t>(selected_)].Name;
  // The previous printer stays open until the new first entry is; on any failure it is selected
  // again (if the refreshed list still holds it).
  TOpenPrinter previous = std::move(handle_);
  selected_ = -1;
  auto restorePrevious = [&] {
    handle_ = std::move(previous);
    selected_ = IndexOf(previousName);
    if (selected_ < 0) handle_.Reset();
  };
  try {
    Enumerate();
    if (list_.empty()) throw EPrinter("no printer is listed");
    Open(0, list_[0].Name);
  } catch (const EPrinter&) {
    restorePrevious();
    throw EPrinter("Unable to set default printer!");
  } catch (...) {
    restorePrevious();
    throw;
  }
}

std::string TWinPrinter::PrinterName() {
  EnsureList();
  if (selected_ >= 0) return list_[static_cast<size_t>(selected_)].Name;
  return list_.empty() ? std::string() : list_[0].Name;
}

void TWinPrinter::SelectPrinter(const std::string& name) {
  if (name.empty()) return;
  EnsureList();
  if (list_.empty()) return;
  const int index = IndexOf(name);
  // Another printer is opened straight away; the pending first entry is only opened when it is
  // the one asked for (or later, when the selection is needed and none has been made).
  if (index <= 0) SelectFirstIfPending();
  // The selected printer is reopened if an earlier refused document closed it.
  if (index == selected_ && (index < 0 || handle_.Valid())) return;
  if (index < 0) throw EPrinter("Printer \"" + name + "\" doesn't exist.");
  if (printing_) throw EPrinter(kPrinting);
  Open(index, name);
}

void TWinPrinter::SetRawMode(bool on) {
  if (printing_) throw EPrinter(kPrinting);
  rawMode_ = on;
}

void TWinPrinter::BeginDoc() {
  if (printing_) throw EPrinter(kPrinting);
  SelectFirstIfPending();
  if (selected_ < 0 && !list_.empty()) Open(0, list_[0].Name);
  if (!handle_) throw EPrinter("Printer handle not defined");
  // A driver that cannot be asked is taken for a classic one, as every printer was before.
  const TResult<std::uint32_t> driver = spooler_.DriverAttributes(handle_.Get());
  const bool xps = driver && (driver.Value() & kPrinterDriverXps);
  const TResult<std::uint32_t> started = spooler_.StartDocument(handle_.Get(), xps ? kXpsPassDataType : kRawDataType);
  if (!started) {
    handle_.Reset();
    throw EPrinter("The printer refused the document: " + started.Error().text);
  }
  jobId_ = started.Value();
  if (!xps) {
    if (const TStatus page = spooler_.StartPage(handle_.Get()); !page) {
      // Ending the document would hand the spooler an empty job: it is abandoned instead.
      (void)spooler_.AbortDocument(handle_.Get());
      handle_.Reset();
      throw EPrinter("The printer refused the document: " + page.Error().text);
    }
  }
  printing_ = true;
  pageStarted_ = !xps;
}

void TWinPrinter::Write(const void* data, std::uint64_t count, std::uint64_t& written) {
  if (!rawMode_) throw EPrinter("Printer is not in Raw Mode");
  written = 0;
  if (!handle_ || count == 0) return;
  const auto offered = static_cast<std::uint32_t>(std::min(count, kMaxWriteCount));
  std::uint32_t accepted = 0;
  (void)spooler_.Write(handle_.Get(), data, offered, accepted);  // what it accepted is what counts
  // A spooler never takes more than it was offered; a count above that would be a lie.
  written = std::min(accepted, offered);
}

void TWinPrinter::EndDoc() {
  if (!printing_) throw EPrinter("Printer is not printing");
  printing_ = false;
  if (!handle_) return;
  if (pageStarted_) (void)spooler_.EndPage(handle_.Get());  // the document's end decides
  // Only an ended document is printed: a spooler that fails to end it has not taken the job,
  // however many bytes it accepted.
  if (const TStatus ended = spooler_.EndDocument(handle_.Get()); !ended)
    throw EPrinter("The spooler did not take the document: " + ended.Error().text);
}

TResult<std::optional<TSpoolerJob>> TWinPrinter::ReadJob() {
  if (jobId_ == 0 || !handle_) return TError{"No document of this printer is open to follow.", 0};
  return spooler_.ReadJob(handle_.Get(), jobId_);
}

TResult<std::optional<TPrinterAddress>> TWinPrinter::PortAddress(const std::string& name) {
  const int index = IndexOf(name);
  if (index < 0) return TError{"Printer \"" + name + "\" doesn't exist.", 0};
  const TSpoolerPrinter& listed = list_[static_cast<std::size_t>(index)];
  if ((listed.Attributes & kPrinterAttributeNetwork) || listed.Port.empty()) return std::optional<TPrinterAddress>();
  const TResult<std::optional<TPortConfig>> config = spooler_.ReadPortConfig(listed.Port);
  if (!config) return config.Error();
  const std::optional<TPortConfig>& c = config.Value();
  if (!c || c->Protocol != kRawTcpProtocol || c->PortNumber < 1 || c->PortNumber > 65535)
    return std::optional<TPrinterAddress>();
  // The monitor's text is read as any address is (an IPv6 address in brackets): one that is no
  // host is none.
  const std::string host = c->Host.find(':') != std::string::npos ? "[" + c->Host + "]" : c->Host;
  const TResult<TPrinterAddress> address = ParsePrinterAddress(host);
  if (!address) return std::optional<TPrinterAddress>();
  return std::optional<TPrinterAddress>(TPrinterAddress{address.Value().host, static_cast<std::uint16_t>(c->PortNumber)});
}

void TWinPrinter::AbortDoc() {
  if (!printing_) return;
  printing_ = false;
  // The printer is closed on every path: one whose document is in doubt is not used again.
  TOpenPrinter printer = std::move(handle_);
  if (!printer) return;
  try {
    (void)spooler_.AbortDocument(printer.Get());  // nothing more can be done about a failure here
  } catch (...) {
    // Called while another error is being reported; that one is what the caller shows.
  }
}

}  // namespace vantrelo
