// Raw jobs straight to a network printer's address: one TCP connection per print, the file's
// bytes exactly and nothing else, then a clean close. No Windows printer is involved.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "printing/printer_address.h"

namespace vantrelo {

// How long a print waits for the printer: to be found and to accept the connection, to take
// more bytes, and to close the connection once every byte is sent.
struct TNetworkTimeouts {
  unsigned long connectMs = 10000;
  unsigned long stallMs = 30000;
  unsigned long closeMs = 10000;
};

// Fills `buffer` with the next piece of the file (at most `capacity` bytes) and gives its length;
// raises when the file cannot be read.
using TPieceReader = std::function<std::size_t(char* buffer, std::size_t capacity)>;

// Sends `size` bytes that `read` gives, piece by piece, to the printer at `address`, then shuts
// the connection down for sending and waits for the printer to close it. Raises
// std::runtime_error with a reason that names the address: no such host, refused, unreachable,
// no answer in time, no more bytes taken in time, closed after N of M bytes. On any failure after
// connecting (the file's read error included) the connection is reset, not closed, so the printer
// does not take what it has for a whole job. Nothing is retried.
void SendToNetworkPrinter(const TPrinterAddress& address, std::uint64_t size, const TPieceReader& read,
                          const TNetworkTimeouts& timeouts = {});

}  // namespace vantrelo
