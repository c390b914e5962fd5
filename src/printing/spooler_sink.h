// A print's bytes into one raw spooler document on an installed printer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "printing/print_pump.h"
#include "printing/printer.h"

namespace vantrelo {

class TSpoolerSink final : public TPrintSink {
 public:
  // Selects `printerName` (an installed printer), switches raw mode on and begins the document;
  // raises the printer object's error when any of that fails. `size` is the job's whole length,
  // for the message of a spooler that stops taking bytes.
  // `afterEnd`, when given, runs once the spooler has taken the ended document (following the job
  // in its queue); what it raises is the print's outcome.
  TSpoolerSink(TPrinter& printer, const std::string& printerName, std::uint64_t size, const TPrintControl& control,
               std::function<void()> afterEnd = {});
  // Offers the spooler the bytes until it has taken all of them; raises "Only N of M bytes were
  // sent to the printer." when it takes none of an offer.
  void Write(const unsigned char* data, std::size_t count) override;
  void End() override;
  void Abort() noexcept override;

 private:
  TPrinter& printer_;
  std::uint64_t size_;
  TPrintControl control_;
  std::uint64_t sent_ = 0;
  std::function<void()> afterEnd_;
};

}  // namespace vantrelo
