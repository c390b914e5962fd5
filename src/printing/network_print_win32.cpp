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

// Waits until `s` can be written (or, with `read`, read) or has failed; false on a timeout.
// Raises EPrintCancelled as soon as the cancel is seen.
bool Wait(SOCKET s, bool read, unsigned long ms, const TCancelToken* cancel) {
  const ULONGLONG end = GetTickCount64() + ms;
  for (;;) {
    if (cancel && cancel->Requested()) throw EPrintCancelled();
    const ULONGLONG now = GetTickCount64();
    if (now >= end) return false;
    unsigned long slice = static_cast<unsigned long>(end - now);
    if (cancel) slice = std::min<unsigned long>(slice, static_cast<unsigned long>(kCancelSlice.count()));
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval limit{static_cast<long>(slice / 1000), static_cast<long>((slice % 1000) * 1000)};
    if (select(0, read ? &ready : nullptr, read ? nullptr : &ready, &failed, &limit) != 0) return true;
  }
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
TSocket Connect(const TPrinterAddress& address, const TNetworkTimeouts& timeouts, const TCancelToken* cancel) {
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
    u_long nonBlocking = 1;
    ioctlsocket(s.Get(), FIONBIO, &nonBlocking);
    if (connect(s.Get(), a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) return s;
    lastError = WSAGetLastError();
    if (lastError != WSAEWOULDBLOCK) continue;
    if (!Wait(s.Get(), false, static_cast<unsigned long>(end - now), cancel)) {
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

// Hands every byte of one piece to the connection; `sent` counts what went before it.
void SendPiece(SOCKET s, const TPrinterAddress& address, const unsigned char* data, std::size_t count,
               std::uint64_t& sent, std::uint64_t size, const TNetworkTimeouts& timeouts, const TCancelToken* cancel) {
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
      if (!Wait(s, false, timeouts.stallMs, cancel))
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
void Finish(SOCKET s, const TPrinterAddress& address, std::uint64_t size, const TNetworkTimeouts& timeouts,
            const TCancelToken* cancel) {
  shutdown(s, SD_SEND);
  const ULONGLONG end = GetTickCount64() + timeouts.closeMs;
  char sink[4096];
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    if (!Wait(s, true, static_cast<unsigned long>(end - now), cancel)) return;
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
  c.socket = Connect(address, timeouts, cancel);
}

TNetworkSink::~TNetworkSink() = default;

void TNetworkSink::Write(const unsigned char* data, std::size_t count) {
  TConnection& c = *connection_;
  SendPiece(c.socket.Get(), c.address, data, count, c.sent, c.size, c.timeouts, c.cancel);
}

void TNetworkSink::End() {
  TConnection& c = *connection_;
  Finish(c.socket.Get(), c.address, c.size, c.timeouts, c.cancel);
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
