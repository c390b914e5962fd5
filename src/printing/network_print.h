// Raw jobs straight to a network printer's address: one TCP connection per print, the file's
// bytes exactly and nothing else, then a clean close. No Windows printer is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/cancel.h"
#include "printing/print_pump.h"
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
};

// One job over one TCP connection. The job is done only when the printer has acknowledged every
// byte and then closed the connection normally, or keeps it open for `closeMs` (label printers
// do). Failures raise std::runtime_error with a reason that names the address and the bytes the
// printer took: no such host, refused, unreachable, no answer in time, no more bytes taken for
// `stallMs`, reset or closed early. Whatever the printer sends back is read and dropped as it
// comes. An aborted job's connection is reset, not closed, so the printer does not take what it
// has for a whole job. Nothing is retried. Every wait ends early, raising EPrintCancelled, once
// `cancel` is set. `progress->sent`, when given, follows the bytes the printer took.
class TNetworkSink final : public TPrintSink {
 public:
  // Connects to the printer at `address`. `size` is the job's whole length.
  TNetworkSink(const TPrinterAddress& address, std::uint64_t size, const TNetworkOptions& options = {},
               const TCancelToken* cancel = nullptr, TPrintProgress* progress = nullptr);
  ~TNetworkSink() override;
  TNetworkSink(const TNetworkSink&) = delete;
  TNetworkSink& operator=(const TNetworkSink&) = delete;

  void Write(const unsigned char* data, std::size_t count) override;
  // Says that every byte is sent, and waits (within the bounds) until the printer has them all.
  void End() override;
  void Abort() noexcept override;

  // What the printer took, for a message: "it took N of M bytes" and the like.
  std::string TakenText() const;

 private:
  struct TConnection;
  std::unique_ptr<TConnection> connection_;
};

// Prints `source` to the printer at `address` through a TNetworkSink and the print loop.
// `control.progress->sent` counts the bytes the printer took; a file that cannot be read to its
// end says so with the address.
void PrintToNetworkPrinter(TPrintSource& source, const TPrinterAddress& address, const TPrintControl& control = {},
                           const TNetworkOptions& options = {});

// Fills `buffer` with the next piece of the file (at most `capacity` bytes) and gives its length;
// raises when the file cannot be read.
using TPieceReader = std::function<std::size_t(char* buffer, std::size_t capacity)>;

// Sends `size` bytes that `read` gives, piece by piece, to the printer at `address` as one job.
void SendToNetworkPrinter(const TPrinterAddress& address, std::uint64_t size, const TPieceReader& read,
                          const TNetworkOptions& options = {}, const TPrintControl& control = {});

}  // namespace vantrelo
