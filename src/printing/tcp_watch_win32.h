// Watching what a network printer took of a job: what the system says of the connection, read
// through SIO_TCP_INFO (Windows 10 1703 and later: the bytes not yet acknowledged) or, where that
// is missing, through the system's TCP tables (the state of our side once it is closed).
#pragma once

#include <winsock2.h>

#include <cstdint>

#include "printing/network_delivery.h"

namespace vantrelo {

class TTcpWatch {
 public:
  // Watches the connected socket `s`.
  explicit TTcpWatch(SOCKET s);
  // SIO_TCP_INFO counts what the printer acknowledged.
  bool Counts() const { return counts_; }
  // The connection has been seen in the system's TCP table.
  bool Listed() const { return listed_; }
  // One look at the connection, of which `handed` bytes were given to the system. The TCP table is
  // read only when `closing` (our side closed): before that its state tells nothing new. Once the
  // printer has closed its side too (`peerClosed`), the connection is most likely in TIME-WAIT.
  TTcpReading Look(std::uint64_t handed, bool closing, bool peerClosed = false);

 private:
  SOCKET socket_;
  sockaddr_storage local_{}, remote_{};
  bool counts_ = false;
  bool listed_ = false;
};

}  // namespace vantrelo
