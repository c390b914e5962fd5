#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/system_error.h"
#include "base/text_win32.h"
#include "base/unique_handle.h"
#include "printing/network_print.h"
#include "printing/print_file_win32.h"

namespace vantrelo {
namespace {

struct TSocketCloser {
  using Type = SOCKET;
  static Type Invalid() { return INVALID_SOCKET; }
  bool Close(Type s) const { return closesocket(s) == 0; }
};
using TSocket = TUniqueHandle<TSocketCloser>;

struct TAddrInfoDeleter {
  void operator()(ADDRINFOW* info) const { FreeAddrInfoW(info); }
};
using TAddrInfo = std::unique_ptr<ADDRINFOW, TAddrInfoDeleter>;

[[noreturn]] void Fail(const TPrinterAddress& address, const std::string& what) {
  throw std::runtime_error("The network printer at " + address.Text() + " " + what);
}

std::string Seconds(unsigned long ms) {
  const unsigned long s = (ms + 999) / 1000;
  return std::to_string(s) + (s == 1 ? " second" : " seconds");
}

std::string Counted(std::uint64_t sent, std::uint64_t size) {
  return std::to_string(sent) + " of " + std::to_string(size) + " bytes";
}

void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("The network cannot be used: Windows Sockets did not start.");
}

// A host name lookup that gives up after `ms`: the system's resolver has no bound of its own we
// could set. The lookup goes on in the background once given up; its result is then dropped.
int LookUp(const TPrinterAddress& address, unsigned long ms, TAddrInfo& result) {
  struct TLookup {
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    int status = WSAETIMEDOUT;
    ADDRINFOW* found = nullptr;
    ~TLookup() {
      if (found) FreeAddrInfoW(found);
    }
  };
  auto lookup = std::make_shared<TLookup>();
  std::thread([lookup, host = Wide(address.host), port = std::to_wstring(address.port)] {
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    const int status = GetAddrInfoW(host.c_str(), port.c_str(), &hints, &found);
    std::lock_guard<std::mutex> lock(lookup->m);
    lookup->status = status;
    lookup->found = found;
    lookup->finished = true;
    lookup->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(lookup->m);
  if (!lookup->done.wait_for(lock, std::chrono::milliseconds(ms), [&] { return lookup->finished; }))
    return WSAETIMEDOUT;
  result.reset(std::exchange(lookup->found, nullptr));
  return lookup->status;
}

// Waits until `s` can be written (or, with `read`, read) or has failed; false on a timeout.
bool Wait(SOCKET s, bool read, unsigned long ms) {
  fd_set ready, failed;
  FD_ZERO(&ready);
  FD_ZERO(&failed);
  FD_SET(s, &ready);
  FD_SET(s, &failed);
  timeval limit{static_cast<long>(ms / 1000), static_cast<long>((ms % 1000) * 1000)};
  return select(0, read ? &ready : nullptr, read ? nullptr : &ready, &failed, &limit) != 0;
}

int PendingError(SOCKET s) {
  int error = 0;
  int length = sizeof error;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) return WSAGetLastError();
  return error;
}

std::string ConnectFailure(int error, const TNetworkTimeouts& timeouts) {
  switch (error) {
    case WSAECONNREFUSED:
      return "refused the connection.";
    case WSAENETUNREACH:
    case WSAEHOSTUNREACH:
    case WSAENETDOWN:
      return "cannot be reached.";
    case WSAETIMEDOUT:
      return "did not answer within " + Seconds(timeouts.connectMs) + ".";
    default:
      return "could not be connected: " + SystemErrorText(static_cast<unsigned long>(error));
  }
}

// Connects to the first of the host's addresses that answers, all within the connect time.
TSocket Connect(const TPrinterAddress& address, const TNetworkTimeouts& timeouts) {
  const ULONGLONG end = GetTickCount64() + timeouts.connectMs;
  TAddrInfo list;
  const int looked = LookUp(address, timeouts.connectMs, list);
  if (looked == WSAHOST_NOT_FOUND || looked == WSANO_DATA || looked == EAI_NONAME)
    Fail(address, "cannot be found: there is no host named \"" + address.host + "\".");
  if (looked == WSAETIMEDOUT)
    Fail(address, "cannot be found: looking up \"" + address.host + "\" took longer than " +
                      Seconds(timeouts.connectMs) + ".");
  if (looked != 0) Fail(address, "cannot be found: " + SystemErrorText(static_cast<unsigned long>(looked)));

  int lastError = WSAETIMEDOUT;
  for (const ADDRINFOW* a = list.get(); a; a = a->ai_next) {
    const ULONGLONG now = GetTickCount64();
    if (now >= end) {
      lastError = WSAETIMEDOUT;
      break;
    }
    TSocket s(socket(a->ai_family, a->ai_socktype, a->ai_protocol));
    if (!s) {
      lastError = WSAGetLastError();
      continue;
    }
    u_long nonBlocking = 1;
    ioctlsocket(s.Get(), FIONBIO, &nonBlocking);
    if (connect(s.Get(), a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) return s;
    lastError = WSAGetLastError();
    if (lastError != WSAEWOULDBLOCK) continue;
    if (!Wait(s.Get(), false, static_cast<unsigned long>(end - now))) {
      lastError = WSAETIMEDOUT;
      continue;
    }
    lastError = PendingError(s.Get());
    if (lastError == 0) return s;
  }
  Fail(address, ConnectFailure(lastError, timeouts));
}

// Resets the connection when it is closed: what the printer has is then no whole job.
void ResetOnClose(SOCKET s) {
  linger abort{1, 0};
  setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}

void SendAll(SOCKET s, const TPrinterAddress& address, std::uint64_t size, const TPieceReader& read,
             const TNetworkTimeouts& timeouts) {
  std::unique_ptr<char[]> piece(new char[static_cast<std::size_t>(std::min<std::uint64_t>(size, kPrintPieceSize))]);
  std::uint64_t sent = 0;
  while (sent < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - sent, kPrintPieceSize));
    const std::size_t got = read(piece.get(), want);
    if (got == 0) throw std::runtime_error("Stream read error");
    for (std::size_t off = 0; off < got;) {
      const int n = send(s, piece.get() + off, static_cast<int>(got - off), 0);
      if (n > 0) {
        off += static_cast<std::size_t>(n);
        sent += static_cast<std::uint64_t>(n);
        continue;
      }
      const int error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK) {
        if (!Wait(s, false, timeouts.stallMs))
          Fail(address, "took no more data for " + Seconds(timeouts.stallMs) + "; " + Counted(sent, size) +
                            " were sent.");
        continue;
      }
      if (error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN)
        Fail(address, "closed the connection after " + Counted(sent, size) + ".");
      Fail(address, "stopped taking data after " + Counted(sent, size) + ": " +
                        SystemErrorText(static_cast<unsigned long>(error)));
    }
  }
}

// Every byte is handed over: says so, and gives the printer a bounded time to read them and
// close. Anything it sends back (a status) is dropped. A reset instead of a close means it did not
// take every byte.
void Finish(SOCKET s, const TPrinterAddress& address, std::uint64_t size, const TNetworkTimeouts& timeouts) {
  shutdown(s, SD_SEND);
  const ULONGLONG end = GetTickCount64() + timeouts.closeMs;
  char sink[4096];
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    if (!Wait(s, true, static_cast<unsigned long>(end - now))) return;
    const int n = recv(s, sink, sizeof sink, 0);
    if (n == 0) return;
    if (n > 0) continue;
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) continue;
    if (error == WSAECONNRESET || error == WSAECONNABORTED)
      Fail(address, "closed the connection before it had taken all " + std::to_string(size) + " bytes.");
    return;
  }
}

}  // namespace

void SendToNetworkPrinter(const TPrinterAddress& address, std::uint64_t size, const TPieceReader& read,
                          const TNetworkTimeouts& timeouts) {
  StartWinsock();
  TSocket s = Connect(address, timeouts);
  try {
    SendAll(s.Get(), address, size, read, timeouts);
    Finish(s.Get(), address, size, timeouts);
  } catch (...) {
    ResetOnClose(s.Get());
    throw;
  }
}

}  // namespace vantrelo
