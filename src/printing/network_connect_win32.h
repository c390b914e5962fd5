// Reaching a network printer: Winsock, the host's addresses (each with a head start) and the one
// connection that wins. The socket kinds the network sink works with.
#pragma once

#include <winsock2.h>

#include <string>

#include "base/unique_handle.h"
#include "printing/network_sink.h"

namespace vantrelo {

struct TSocketCloser {
  using Type = SOCKET;
  static Type Invalid() { return INVALID_SOCKET; }
  bool Close(Type s) const { return closesocket(s) == 0; }
};
using TSocket = TUniqueHandle<TSocketCloser>;

// How often a wait looks at the cancel and at the connection: well within the seconds a closing
// console leaves.
inline constexpr unsigned long kSliceMs = 100;

// Starts Winsock once for the process; raises when it cannot be used.
void StartWinsock();

// The error waiting on a socket (SO_ERROR), or the failure to read it.
int PendingError(SOCKET s);

// Resets the connection when it is closed: what the printer has is then no whole job.
void ResetOnClose(SOCKET s);
// Closes it normally again, once the job has ended well.
void CloseNormally(SOCKET s);

// The system's text for a Winsock error.
std::string SocketErrorText(int code);

// Connects to the printer at `address`, all within the connect time: its host looked up (or
// `options.lookUp` asked), the first address tried at once, each next one when the one before
// has failed or has not connected within the head start; the first to connect wins (the others
// are reset). The socket is non-blocking. Raises the connect or look-up failure in words, or
// EPrintCancelled once the control's cancel is set.
TSocket ConnectToPrinter(const TPrinterAddress& address, const TNetworkOptions& options, const TPrintControl& control);

}  // namespace vantrelo
