// Raw jobs straight to a network printer's address: one TCP connection per print, the file's
// bytes exactly and nothing else, then a clean close. No Windows printer is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "printing/print_pump.h"
#include "printing/printer_channel.h"
#include "printing/printer_address.h"

namespace vantrelo {

// How long a print waits for the printer: to be found and to accept the connection (all of its
// addresses together; the next address is tried once the one before has had `headStartMs`), to
// take more bytes, and to close the connection once it has every byte.
struct TNetworkTimeouts {
  unsigned long connectMs = 10000;
  unsigned long stallMs = 30000;
  unsigned long closeMs = 10000;
  unsigned long headStartMs = 300;
};

// The addresses a printer's host stands for, in the order to try them, as numeric addresses.
// Tests give their own; by default the system's resolver is asked.
using TAddressLookUp = std::function<std::vector<TPrinterAddress>(const TPrinterAddress&)>;

struct TNetworkOptions {
  TNetworkTimeouts timeouts;
  TAddressLookUp lookUp;
  // What is said on the job's connection besides the job (a status query before and after it);
  // none: the job alone. Kept by the caller for as long as the sink.
  TJobConversation* conversation = nullptr;
};

// One job over one TCP connection. The job is done only when the printer has acknowledged every
// byte and then closed the connection normally, or keeps it open for `closeMs` (label printers
// do). Failures raise std::runtime_error with a reason that names the address and the bytes the
// printer took: no such host, refused, unreachable, no answer in time, no more bytes taken for
// `stallMs`, reset or closed early. Whatever the printer sends back is read and dropped as it
// comes. An aborted job's connection is reset, not closed, so the printer does not take what it
// has for a whole job. Nothing is retried. Every wait ends early, raising EPrintCancelled, once
// the control's cancel is set; the control is told the bytes the printer took as they are known.
class TNetworkSink final : public TPrintSink {
 public:
  // Connects to the printer at `address`. `size` is the job's whole length.
  TNetworkSink(const TPrinterAddress& address, std::uint64_t size, const TPrintControl& control,
               const TNetworkOptions& options = {});
  ~TNetworkSink() override;
  TNetworkSink(const TNetworkSink&) = delete;
  TNetworkSink& operator=(const TNetworkSink&) = delete;

  void Write(const unsigned char* data, std::size_t count) override;
  // Says that every byte is sent, and waits (within the bounds) until the printer has them all;
  // with a conversation, that says when the job is done instead.
  void End() override;
  void Abort() noexcept override;
  // "The file could not be read to its end (<error>), so the job to the network printer at
  // <address> was reset; it took N of M bytes."
  std::string ReadFailure(const std::string& readError) const override;

 private:
  struct TConnection;
  std::unique_ptr<TConnection> connection_;
};

}  // namespace vantrelo
