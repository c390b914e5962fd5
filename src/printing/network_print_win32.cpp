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

// How often a wait looks at the cancel: well within the seconds a closing console leaves.
constexpr std::chrono::milliseconds kCancelSlice{100};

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
int LookUp(const TPrinterAddress& address, unsigned long ms, const TCancelToken* cancel, TAddrInfo& result) {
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
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!lookup->done.wait_until(lock, std::min(end, std::chrono::steady_clock::now() + kCancelSlice),
                                  [&] { return lookup->finished; })) {
    if (cancel && cancel->Requested()) throw EPrintCancelled();
    if (std::chrono::steady_clock::now() >= end) return WSAETIMEDOUT;
  }
  result.reset(std::exchange(lookup->found, nullptr));
  return lookup->status;
}

// The event that Windows Sockets sets for a socket's network events (WSAEventSelect).
struct TWsaEventCloser {
  using Type = WSAEVENT;
  static Type Invalid() { return WSA_INVALID_EVENT; }
  bool Close(Type e) const { return WSACloseEvent(e) != FALSE; }
};
using TWsaEvent = TUniqueHandle<TWsaEventCloser>;

// What a connection's waits listen to, tied to the socket before it connects, so that nothing
// that happens after that is missed: connected (or refused), writable again, readable, closed.
constexpr long kSocketEvents = FD_CONNECT | FD_WRITE | FD_READ | FD_CLOSE;

// Waits until something happens on `s` (the events tied to it with `event`); false on a timeout.
// `happened` receives what did. A wake may find nothing the caller waits for (data from the
// printer while sending): the caller tries again and waits again. Raises EPrintCancelled as soon
// as the cancel is seen. (An event, not select(): under Wine 8, select() in a process that also
// watches a folder for changes now and then crashes the wine server, every program with it.)
bool Wait(SOCKET s, WSAEVENT event, unsigned long ms, const TCancelToken* cancel,
          WSANETWORKEVENTS* happened = nullptr) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    if (cancel && cancel->Requested()) throw EPrintCancelled();
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    unsigned long slice = static_cast<unsigned long>(end - now);
    if (cancel) slice = std::min<unsigned long>(slice, static_cast<unsigned long>(kCancelSlice.count()));
    if (WSAWaitForMultipleEvents(1, &event, FALSE, slice, FALSE) != WSA_WAIT_EVENT_0) continue;
    WSANETWORKEVENTS events{};
    WSAEnumNetworkEvents(s, event, &events);  // also resets the event
    if (happened) *happened = events;
    return true;
  }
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

// Connects to the first of the host's addresses that answers, all within the connect time; the
// socket's events are tied to `event`.
TSocket Connect(const TPrinterAddress& address, const TNetworkTimeouts& timeouts, const TCancelToken* cancel,
                WSAEVENT event) {
  const ULONGLONG end = GetTickCount64() + timeouts.connectMs;
  TAddrInfo list;
  const int looked = LookUp(address, timeouts.connectMs, cancel, list);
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
    // Non-blocking from here on.
    WSAResetEvent(event);
    if (WSAEventSelect(s.Get(), event, kSocketEvents) != 0) {
      lastError = WSAGetLastError();
      continue;
    }
    if (connect(s.Get(), a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) return s;
    lastError = WSAGetLastError();
    if (lastError != WSAEWOULDBLOCK) continue;
    WSANETWORKEVENTS happened{};
    lastError = WSAETIMEDOUT;
    while (Wait(s.Get(), event, static_cast<unsigned long>(end - std::min(end, GetTickCount64())), cancel, &happened)) {
      if (happened.lNetworkEvents & FD_CONNECT) {
        lastError = happened.iErrorCode[FD_CONNECT_BIT];
        break;
      }
    }
    if (lastError == 0) return s;
  }
  Fail(address, ConnectFailure(lastError, timeouts));
}

// Resets the connection when it is closed: what the printer has is then no whole job.
void ResetOnClose(SOCKET s) {
  linger abort{1, 0};
  setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}

// Hands every byte of one piece to the connection; `sent` counts what went before it.
void SendPiece(SOCKET s, WSAEVENT event, const TPrinterAddress& address, const unsigned char* data,
               std::size_t count, std::uint64_t& sent, std::uint64_t size, const TNetworkTimeouts& timeouts,
               const TCancelToken* cancel) {
  for (std::size_t off = 0; off < count;) {
    const int chunk = static_cast<int>(std::min<std::size_t>(count - off, 0x7FFFFFFF));
    const int n = send(s, reinterpret_cast<const char*>(data) + off, chunk, 0);
    if (n > 0) {
      off += static_cast<std::size_t>(n);
      sent += static_cast<std::uint64_t>(n);
      continue;
    }
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) {
      if (!Wait(s, event, timeouts.stallMs, cancel))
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

// Every byte is handed over: says so, and gives the printer a bounded time to read them and
// close. Anything it sends back (a status) is dropped. A reset instead of a close means it did not
// take every byte.
void Finish(SOCKET s, WSAEVENT event, const TPrinterAddress& address, std::uint64_t size,
            const TNetworkTimeouts& timeouts, const TCancelToken* cancel) {
  shutdown(s, SD_SEND);
  const ULONGLONG end = GetTickCount64() + timeouts.closeMs;
  char sink[4096];
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    if (!Wait(s, event, static_cast<unsigned long>(end - now), cancel)) return;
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

struct TNetworkSink::TConnection {
  TPrinterAddress address;
  std::uint64_t size = 0;
  std::uint64_t sent = 0;
  TNetworkTimeouts timeouts;
  const TCancelToken* cancel = nullptr;
  TWsaEvent event;  // before the socket: it is closed after it
  TSocket socket;
};

TNetworkSink::TNetworkSink(const TPrinterAddress& address, std::uint64_t size, const TNetworkTimeouts& timeouts,
                           const TCancelToken* cancel)
    : connection_(std::make_unique<TConnection>()) {
  StartWinsock();
  TConnection& c = *connection_;
  c.address = address;
  c.size = size;
  c.timeouts = timeouts;
  c.cancel = cancel;
  c.event.Reset(WSACreateEvent());
  if (!c.event) throw std::runtime_error("The network cannot be used: " + SystemErrorText(WSAGetLastError()));
  c.socket = Connect(address, timeouts, cancel, c.event.Get());
}

TNetworkSink::~TNetworkSink() = default;

void TNetworkSink::Write(const unsigned char* data, std::size_t count) {
  TConnection& c = *connection_;
  SendPiece(c.socket.Get(), c.event.Get(), c.address, data, count, c.sent, c.size, c.timeouts, c.cancel);
}

void TNetworkSink::End() {
  TConnection& c = *connection_;
  Finish(c.socket.Get(), c.event.Get(), c.address, c.size, c.timeouts, c.cancel);
  c.socket.Reset();
}

void TNetworkSink::Abort() noexcept {
  TConnection& c = *connection_;
  if (!c.socket) return;
  ResetOnClose(c.socket.Get());
  c.socket.Reset();
}

namespace {

// Bytes that a reader function gives, as the print loop reads a file.
class TReaderSource final : public TPrintSource {
 public:
  TReaderSource(std::uint64_t size, const TPieceReader& read) : size_(size), read_(read) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadPiece(unsigned char* buffer, std::size_t capacity) override {
    const std::size_t got = read_(reinterpret_cast<char*>(buffer), capacity);
    if (got == 0) throw std::runtime_error("Stream read error");
    return got;
  }

 private:
  std::uint64_t size_;
  const TPieceReader& read_;
};

}  // namespace

void SendToNetworkPrinter(const TPrinterAddress& address, std::uint64_t size, const TPieceReader& read,
                          const TNetworkTimeouts& timeouts) {
  TReaderSource source(size, read);
  TNetworkSink sink(address, size, timeouts);
  PumpPrint(source, sink);
}

}  // namespace vantrelo
