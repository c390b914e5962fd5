// Raw jobs straight to a network printer's address: one TCP connection per print, the file's
// bytes exactly and nothing else, then a clean close. No Windows printer is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/cancel.h"
#include "printing/print_pump.h"
#include "printing/printer_address.h"

namespace vantrelo {

// How long a print waits for the printer: to be found and to accept the connection, to take
// more bytes, and to close the connection once every byte is sent.
struct TNetworkTimeouts {
  unsigned long connectMs = 10000;
  unsigned long stallMs = 30000;
  unsigned long closeMs = 10000;
};

// One job over one TCP connection. Failures raise std::runtime_error with a reason that names the
// address: no such host, refused, unreachable, no answer in time, no more bytes taken in time,
// closed after N of M bytes. An aborted job's connection is reset, not closed, so the printer
// does not take what it has for a whole job. Nothing is retried. Every wait ends early, raising
// EPrintCancelled, once `cancel` is set.
class TNetworkSink final : public TPrintSink {
 public:
  // Connects to the printer at `address` (the first of its addresses that answers, all within the
  // connect time). `size` is the job's whole length, for the messages.
  TNetworkSink(const TPrinterAddress& address, std::uint64_t size, const TNetworkTimeouts& timeouts = {},
               const TCancelToken* cancel = nullptr);
  ~TNetworkSink() override;
  TNetworkSink(const TNetworkSink&) = delete;
  TNetworkSink& operator=(const TNetworkSink&) = delete;

  void Write(const unsigned char* data, std::size_t count) override;
  // Says that every byte is sent, and gives the printer a bounded time to read them and close.
  void End() override;
  void Abort() noexcept override;

 private:
  struct TConnection;
  std::unique_ptr<TConnection> connection_;
};

// Fills `buffer` with the next piece of the file (at most `capacity` bytes) and gives its length;
// raises when the file cannot be read.
using TPieceReader = std::function<std::size_t(char* buffer, std::size_t capacity)>;

// Sends `size` bytes that `read` gives, piece by piece, to the printer at `address` as one job
// (a TNetworkSink driven by the print loop).
void SendToNetworkPrinter(const TPrinterAddress& address, std::uint64_t size, const TPieceReader& read,
                          const TNetworkTimeouts& timeouts = {});

}  // namespace vantrelo
