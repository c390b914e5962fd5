// A spooler for tests: reports any printers, default printer and session, fails chosen calls,
// raises from them, refuses documents or accepts only part of the bytes, and records every call
// and document. Portable: the printer object is tested over it natively and under Wine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text.h"
#include "printing/spooler.h"

namespace vantrelo {

class TFakeSpooler final : public TSpooler {
 public:
  struct TDocument {
    std::string Printer;
    std::string DataType;        // "RAW" or "XPS_PASS"
    std::string Bytes;           // what was accepted (kept only while KeepBytes is on)
    std::uint64_t Accepted = 0;  // the count of accepted bytes
    bool PageEnded = false;
    bool Ended = false;
    bool Aborted = false;        // deleted by AbortPrinter: nothing of it prints
    std::uint32_t JobId = 0;     // its id in the queue
  };

  // ---- what the spooler reports ----
  // Every printer as level 2 lists the local ones and the connections (kPrinterAttributeNetwork),
  // in its order; level 2 over local printers gives those that are no connection, level 4 every
  // name with its attributes and no port.
  std::vector<TSpoolerPrinter> Reported;
  // What level 4 reports instead of Reported: nothing (the call failed), or other printers (one
  // added or removed between the two calls).
  std::optional<std::vector<TSpoolerPrinter>> NamesReported;
  std::string Default;
  std::optional<std::uint32_t> Session = 1;

  // ---- faults ----
  std::set<std::string> FailOpen;      // printers that cannot be opened ("Access is denied.")
  std::set<std::string> FailSettings;  // printers whose device settings cannot be read
  bool RefuseDocument = false;         // StartDocPrinter gives 0 ("Access is denied.")
  bool FailStartPage = false;          // StartPagePrinter fails ("The printer is out of paper.")
  // What GetPrinterDriverW reports as the driver's attributes; nothing: the query fails.
  std::optional<std::uint32_t> DriverAttributesReported = 0;
  bool FailEndDocument = false;        // EndDocPrinter fails ("The spooler service is not running.")
  std::uint64_t AcceptPerCall = kMaxWriteCount;  // at most this many bytes per write
  std::optional<std::uint64_t> AcceptTotal;      // after this many bytes in a document, nothing more
  bool KeepBytes = true;                         // off: writes are counted, the data is never read
  std::map<std::uint64_t, int> Probes;           // document offsets whose byte is recorded (-1: not seen)
  std::function<void()> OnStartDocument;         // runs when a document is begun
  std::function<void(const TDocument&)> OnWrite;  // runs after each write, with the document
  // What the queue reports of a job, one entry for each ReadJob in turn (the last one repeats);
  // nothing: the job has left the queue. Empty: every job leaves the queue at once.
  std::vector<std::optional<TSpoolerJob>> JobReports;
  bool FailReadJob = false;  // ReadJob fails ("The RPC server is unavailable.")
  // The standard TCP/IP ports' configurations, by port name; any other port has none.
  std::map<std::string, TPortConfig> PortConfigs;
  std::set<std::string> FailPortConfig;  // ports that cannot be opened ("Access is denied.")
  // Calls that raise std::runtime_error("spooler fault") instead of answering, by the first word
  // of their record ("Enum", "Settings", ...): a wrapper that runs out of memory, say.
  std::set<std::string> Raise;
  // How the spooler compares printer names; Windows-side tests use the system's comparison.
  std::function<bool(std::string_view, std::string_view)> NameComparison = SameTextAscii;

  // ---- what happened ----
  std::vector<std::string> Calls;  // "Open Label1", "StartDoc", "Write 1024", ...
  std::vector<TDocument> Documents;
  std::vector<std::uint64_t> Offered;  // the count offered by each write

  int OpenHandles() const { return static_cast<int>(handles_.size()); }
  int CountCalls(const std::string& call) const {
    return static_cast<int>(std::count(Calls.begin(), Calls.end(), call));
  }
  bool Called(const std::string& prefix) const {
    return std::any_of(Calls.begin(), Calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }

  std::vector<TSpoolerPrinter> EnumerateLocalPrinters() override {
    Record("Enum");
    std::vector<TSpoolerPrinter> local;
    for (const TSpoolerPrinter& p : Reported)
      if (!(p.Attributes & kPrinterAttributeNetwork)) local.push_back(p);
    return local;
  }
  std::vector<TSpoolerPrinter> EnumeratePrinterNames() override {
    Record("EnumNames");
    std::vector<TSpoolerPrinter> names = NamesReported ? *NamesReported : Reported;
    for (TSpoolerPrinter& p : names) p.Port.clear();
    return names;
  }
  std::string DefaultPrinterName() override { return Default; }
  std::optional<std::uint32_t> ProcessSessionId() override { return Session; }

  TResult<TPrinterHandle> Open(const std::string& name) override {
    Record("Open " + name);
    if (FailOpen.count(name)) return TError{"Access is denied.", 5};
    const std::uintptr_t id = ++nextHandle_;
    handles_[id] = {name, -1};
    return reinterpret_cast<TPrinterHandle>(id);
  }
  void Close(TPrinterHandle printer) override {
    Calls.push_back("Close " + State(printer).Name);
    handles_.erase(reinterpret_cast<std::uintptr_t>(printer));
  }
  TStatus ReadDeviceSettings(TPrinterHandle printer, const std::string& name) override {
    Record("Settings " + name);
    if (State(printer).Name != name || FailSettings.count(name)) return TError{"The data is invalid.", 13};
    return {};
  }
  TResult<std::uint32_t> DriverAttributes(TPrinterHandle) override {
    Record("Driver");
    if (!DriverAttributesReported) return TError{"The printer driver is unknown.", 1797};
    return *DriverAttributesReported;
  }
  TResult<std::uint32_t> StartDocument(TPrinterHandle printer, const char* dataType) override {
    Record(std::string("StartDoc ") + dataType);
    if (OnStartDocument) OnStartDocument();
    if (RefuseDocument) return TError{"Access is denied.", 5};
    TDocument doc;
    doc.Printer = State(printer).Name;
    doc.DataType = dataType;
    doc.JobId = nextJob_++;
    Documents.push_back(std::move(doc));
    State(printer).Document = static_cast<int>(Documents.size()) - 1;
    return Documents.back().JobId;
  }
  TStatus StartPage(TPrinterHandle) override {
    Record("StartPage");
    if (FailStartPage) return TError{"The printer is out of paper.", 28};
    return {};
  }
  TStatus Write(TPrinterHandle printer, const void* data, std::uint32_t count, std::uint32_t& written) override {
    Record("Write " + std::to_string(count));
    Offered.push_back(count);
    written = 0;
    const int index = State(printer).Document;
    if (index < 0 || Documents[static_cast<size_t>(index)].Ended) return TError{"The handle is invalid.", 6};
    TDocument& doc = Documents[static_cast<size_t>(index)];
    std::uint64_t take = std::min<std::uint64_t>(count, AcceptPerCall);
    if (AcceptTotal) take = std::min(take, *AcceptTotal > doc.Accepted ? *AcceptTotal - doc.Accepted : 0);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (KeepBytes) doc.Bytes.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(take));
    for (auto& [offset, value] : Probes)
      if (offset >= doc.Accepted && offset < doc.Accepted + take) value = bytes[offset - doc.Accepted];
    doc.Accepted += take;
    written = static_cast<std::uint32_t>(take);
    if (OnWrite) OnWrite(doc);
    if (take == 0) return TError{"The printer is not accepting jobs.", 1234};
    return {};
  }
  TStatus EndPage(TPrinterHandle printer) override {
    Record("EndPage");
    if (const int index = State(printer).Document; index >= 0) Documents[static_cast<size_t>(index)].PageEnded = true;
    return {};
  }
  TStatus EndDocument(TPrinterHandle printer) override {
    Record("EndDoc");
    if (const int index = State(printer).Document; index >= 0) Documents[static_cast<size_t>(index)].Ended = true;
    State(printer).Document = -1;
    if (FailEndDocument) return TError{"The spooler service is not running.", 1722};
    return {};
  }
  TStatus AbortDocument(TPrinterHandle printer) override {
    Record("Abort");
    if (const int index = State(printer).Document; index >= 0) Documents[static_cast<size_t>(index)].Aborted = true;
    State(printer).Document = -1;
    return {};
  }
  TResult<std::optional<TSpoolerJob>> ReadJob(TPrinterHandle printer, std::uint32_t jobId) override {
    Record("ReadJob " + std::to_string(jobId));
    State(printer);  // an open printer only
    if (FailReadJob) return TError{"The RPC server is unavailable.", 1722};
    if (JobReports.empty()) return std::optional<TSpoolerJob>();
    const std::size_t at = std::min(jobReads_++, JobReports.size() - 1);
    return JobReports[at];
  }
  TResult<std::optional<TPortConfig>> ReadPortConfig(const std::string& port) override {
    Record("PortConfig " + port);
    if (FailPortConfig.count(port)) return TError{"Access is denied.", 5};
    const auto found = PortConfigs.find(port);
    if (found == PortConfigs.end()) return std::optional<TPortConfig>();
    return std::optional<TPortConfig>(found->second);
  }
  bool SameName(std::string_view a, std::string_view b) override { return NameComparison(a, b); }

 private:
  void Record(std::string call) {
    const std::string first = call.substr(0, call.find(' '));
    Calls.push_back(std::move(call));
    if (Raise.count(first)) throw std::runtime_error("spooler fault");
  }

  struct THandleState {
    std::string Name;
    int Document = -1;
  };
  THandleState& State(TPrinterHandle printer) { return handles_.at(reinterpret_cast<std::uintptr_t>(printer)); }

  std::map<std::uintptr_t, THandleState> handles_;
  std::uintptr_t nextHandle_ = 0;
  std::uint32_t nextJob_ = 7;
  std::size_t jobReads_ = 0;
};

// Printers as the spooler reports them: local ones on USB ports unless a port is given.
inline TSpoolerPrinter LocalPrinter(std::string name, std::string port = "USB001", std::uint32_t attributes = 0) {
  return {std::move(name), std::move(port), attributes};
}

// A connection to a print server's printer, as level 2 reports it (the server's port).
inline TSpoolerPrinter SharedPrinter(std::string name, std::string port = "IP_10.0.0.5") {
  return {std::move(name), std::move(port), kPrinterAttributeNetwork};
}

}  // namespace vantrelo
