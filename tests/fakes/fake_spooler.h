// A spooler for tests: reports any printers, default printer and session, fails chosen calls,
// refuses documents or accepts only part of the bytes, and records every call and document.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "printing/spooler.h"
#include "printing/spooler_win32.h"

namespace vantrelo {

class TFakeSpooler final : public TSpooler {
 public:
  struct TDocument {
    std::string Printer;
    std::string Bytes;          // what was accepted (kept only while KeepBytes is on)
    std::uint64_t Accepted = 0;  // the count of accepted bytes
    bool PageEnded = false;
    bool Ended = false;
  };

  // ---- what the spooler reports ----
  std::vector<TSpoolerPrinter> Reported;
  std::string Default;
  std::optional<std::uint32_t> Session = 1;

  // ---- faults ----
  std::set<std::string> FailOpen;      // printers that cannot be opened ("Access is denied.")
  std::set<std::string> FailSettings;  // printers whose device settings cannot be read
  bool RefuseDocument = false;         // StartDocPrinter gives 0
  bool FailStartPage = false;
  bool FailEndDocument = false;        // EndDocPrinter fails ("The spooler service is not running.")
  std::uint64_t AcceptPerCall = kMaxWriteCount;  // at most this many bytes per write
  std::optional<std::uint64_t> AcceptTotal;      // after this many bytes in a document, nothing more
  bool KeepBytes = true;                         // off: writes are counted, the data is never read
  std::map<std::uint64_t, int> Probes;           // document offsets whose byte is recorded (-1: not seen)
  std::function<void()> OnStartDocument;         // runs when a document is begun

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

  std::vector<TSpoolerPrinter> EnumeratePrinters() override {
    Calls.push_back("Enum");
    return Reported;
  }
  std::string DefaultPrinterName() override { return Default; }
  std::optional<std::uint32_t> ProcessSessionId() override { return Session; }

  THandle Open(const std::string& name) override {
    Calls.push_back("Open " + name);
    if (FailOpen.count(name)) {
      lastError_ = "Access is denied.";
      return nullptr;
    }
    const std::uintptr_t id = ++nextHandle_;
    handles_[id] = {name, -1};
    return reinterpret_cast<THandle>(id);
  }
  void Close(THandle printer) override {
    Calls.push_back("Close " + State(printer).Name);
    handles_.erase(reinterpret_cast<std::uintptr_t>(printer));
  }
  bool ReadDeviceSettings(THandle printer, const std::string& name) override {
    Calls.push_back("Settings " + name);
    return State(printer).Name == name && !FailSettings.count(name);
  }
  bool StartRawDocument(THandle printer) override {
    Calls.push_back("StartDoc");
    if (OnStartDocument) OnStartDocument();
    if (RefuseDocument) return false;
    Documents.push_back({State(printer).Name, {}, 0, false, false});
    State(printer).Document = static_cast<int>(Documents.size()) - 1;
    return true;
  }
  bool StartPage(THandle) override {
    Calls.push_back("StartPage");
    return !FailStartPage;
  }
  bool Write(THandle printer, const void* data, std::uint32_t count, std::uint32_t& written) override {
    Calls.push_back("Write " + std::to_string(count));
    Offered.push_back(count);
    written = 0;
    const int index = State(printer).Document;
    if (index < 0 || Documents[static_cast<size_t>(index)].Ended) return false;
    TDocument& doc = Documents[static_cast<size_t>(index)];
    std::uint64_t take = std::min<std::uint64_t>(count, AcceptPerCall);
    if (AcceptTotal) take = std::min(take, *AcceptTotal > doc.Accepted ? *AcceptTotal - doc.Accepted : 0);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (KeepBytes) doc.Bytes.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(take));
    for (auto& [offset, value] : Probes)
      if (offset >= doc.Accepted && offset < doc.Accepted + take) value = bytes[offset - doc.Accepted];
    doc.Accepted += take;
    written = static_cast<std::uint32_t>(take);
    return take > 0;
  }
  bool EndPage(THandle printer) override {
    Calls.push_back("EndPage");
    if (const int index = State(printer).Document; index >= 0) Documents[static_cast<size_t>(index)].PageEnded = true;
    return true;
  }
  bool EndDocument(THandle printer) override {
    Calls.push_back("EndDoc");
    if (const int index = State(printer).Document; index >= 0) Documents[static_cast<size_t>(index)].Ended = true;
    State(printer).Document = -1;
    if (FailEndDocument) lastError_ = "The spooler service is not running.";
    return !FailEndDocument;
  }
  std::string LastErrorText() override { return lastError_; }
  bool SameName(std::string_view a, std::string_view b) override { return SamePrinterName(a, b); }

 private:
  struct THandleState {
    std::string Name;
    int Document = -1;
  };
  THandleState& State(THandle printer) { return handles_.at(reinterpret_cast<std::uintptr_t>(printer)); }

  std::map<std::uintptr_t, THandleState> handles_;
  std::uintptr_t nextHandle_ = 0;
  std::string lastError_;
};

// Printers as the spooler reports them: local ones on USB ports unless a port is given.
inline TSpoolerPrinter LocalPrinter(std::string name, std::string port = "USB001", std::uint32_t attributes = 0) {
  return {std::move(name), std::move(port), "Generic / Text Only", attributes};
}

}  // namespace vantrelo
