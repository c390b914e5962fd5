/*
 * Feeds a print's bytes into one raw document, which the constructor begins and End or Abort
 * finishes. The count in sent_ runs on across Write calls, for progress and the error message.
 */
#include "printing/spooler_sink.h"

#include <stdexcept>

namespace vantrelo {

TSpoolerSink::TSpoolerSink(TPrinter& printer, const std::string& printerName, std::uint64_t size,
                           const TPrintControl& control, std::function<void()> afterEnd)
    : printer_(printer), size_(size), control_(control), afterEnd_(std::move(afterEnd)) {
  printer_.SelectPrinter(printerName);
  printer_.SetRawMode(true);
  printer_.BeginDoc();
}

void TSpoolerSink::Write(const unsigned char* data, std::size_t count) {
  // If 600 of 1000 bytes are accepted, the next offer is the remaining 400. Accepting none must
  // throw, or the loop would never end.
  for (std::size_t done = 0; done < count;) {
    std::uint64_t accepted = 0;
    printer_.Write(data + done, count - done, accepted);
    if (accepted < 1)
      throw std::runtime_error("Only " + std::to_string(sent_) + " of " + std::to_string(size_) +
                               " bytes were sent to the printer.");
    done += static_cast<std::size_t>(accepted);
    sent_ += accepted;
    control_.Took(sent_);
  }
}

void TSpoolerSink::End() {
  printer_.EndDoc();
  if (afterEnd_) afterEnd_();
}

void TSpoolerSink::Abort() noexcept {
  // A cut document would print half a label, or pages of garbage from a cut page description.
  try {
    // An exception leaving a noexcept function would terminate the program.
    printer_.AbortDoc();
  } catch (...) {
  }
}

}  // namespace vantrelo
