#include "printing/network_connect_win32.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/handles_win32.h"
#include "base/system_error.h"
#include "base/text_win32.h"
#include "printing/network_messages.h"

namespace vantrelo {
namespace {

struct TAddrInfoDeleter {
  void operator()(ADDRINFOW* info) const { FreeAddrInfoW(info); }
};
using TAddrInfo = std::unique_ptr<ADDRINFOW, TAddrInfoDeleter>;

ULONGLONG Now() { return GetTickCount64(); }

// One address to connect to, as the resolver gives it.
struct TEndpoint {
  int family = AF_UNSPEC;
  sockaddr_storage address{};
  int length = 0;
};

void AddEndpoints(const ADDRINFOW* list, std::vector<TEndpoint>& endpoints) {
  for (const ADDRINFOW* a = list; a; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    TEndpoint e;
    e.family = a->ai_family;
    std::memcpy(&e.address, a->ai_addr, a->ai_addrlen);
    e.length = static_cast<int>(a->ai_addrlen);
    endpoints.push_back(e);
  }
}

ADDRINFOW StreamHints(int flags) {
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = flags;
  return hints;
}

// A host name look-up that runs on a thread of its own, which the print may leave behind: the
// system's resolver has no bound of its own we could set.
struct THostLookUp {
  std::wstring host, port;
  TObjectHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  // Written by the look-up's thread before it sets `done`; read only once `done` is set.
  int status = WSAETIMEDOUT;
  ADDRINFOW* found = nullptr;
  ~THostLookUp() {
    if (found) FreeAddrInfoW(found);
  }
};

// A plain system thread, not a detached std::thread: with MinGW's thread library a detached
// thread was seen to run the work of the next thread made instead of its own, so that work ran
// twice and its state was freed under one of them, and the look-up never ended.
DWORD WINAPI RunHostLookUp(void* parameter) {
  const std::unique_ptr<std::shared_ptr<THostLookUp>> owner(static_cast<std::shared_ptr<THostLookUp>*>(parameter));
  THostLookUp& lookup = **owner;
  const ADDRINFOW hints = StreamHints(0);
  lookup.status = GetAddrInfoW(lookup.host.c_str(), lookup.port.c_str(), &hints, &lookup.found);
  SetEvent(lookup.done.Get());
  return 0;
}

// The address itself when the host is a numeric address: no resolver, no thread (a thread costs
// milliseconds under Wine, and a hot folder connects for every file).
bool NumericAddress(const TPrinterAddress& address, std::vector<TEndpoint>& endpoints) {
  const ADDRINFOW hints = StreamHints(AI_NUMERICHOST);
  ADDRINFOW* found = nullptr;
  if (GetAddrInfoW(Wide(address.host).c_str(), std::to_wstring(address.port).c_str(), &hints, &found) != 0)
    return false;
  const TAddrInfo owner(found);
  const std::size_t before = endpoints.size();
  AddEndpoints(found, endpoints);
  return endpoints.size() > before;
}

// Looks the host up, giving up after `ms`; a look-up given up goes on in the background and its
// result is then dropped. (It calls no socket function: the resolver alone.)
int LookUpHost(const TPrinterAddress& address, unsigned long ms, const TPrintControl& control,
               std::vector<TEndpoint>& endpoints) {
  if (NumericAddress(address, endpoints)) return 0;
  auto lookup = std::make_shared<THostLookUp>();
  lookup->host = Wide(address.host);
  lookup->port = std::to_wstring(address.port);
  if (!lookup->done) return static_cast<int>(GetLastError());
  auto parameter = std::make_unique<std::shared_ptr<THostLookUp>>(lookup);
  const TObjectHandle thread(CreateThread(nullptr, 0, RunHostLookUp, parameter.get(), 0, nullptr));
  if (!thread) return static_cast<int>(GetLastError());
  parameter.release();  // the thread's now
  const ULONGLONG end = Now() + ms;
  for (;;) {
    const ULONGLONG now = Now();
    if (now >= end) return WSAETIMEDOUT;
    const DWORD wait = static_cast<DWORD>(std::min<ULONGLONG>(kSliceMs, end - now));
    if (WaitForSingleObject(lookup->done.Get(), wait) == WAIT_OBJECT_0) break;
    control.ThrowIfCancelled();
  }
  const TAddrInfo found(std::exchange(lookup->found, nullptr));
  AddEndpoints(found.get(), endpoints);
  return lookup->status;
}

// The numeric addresses a test's look-up gives.
void NumericEndpoints(const std::vector<TPrinterAddress>& addresses, std::vector<TEndpoint>& endpoints) {
  for (const TPrinterAddress& a : addresses) NumericAddress(a, endpoints);
}

}  // namespace

void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("The network cannot be used: Windows Sockets did not start.");
}

int PendingError(SOCKET s) {
  int error = 0;
  int length = sizeof error;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) return WSAGetLastError();
  return error;
}

void ResetOnClose(SOCKET s) {
  linger abort{1, 0};
  setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}

void CloseNormally(SOCKET s) {
  linger normal{0, 0};
  setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&normal), sizeof normal);
}

std::string SocketErrorText(int code) { return SystemErrorText(static_cast<unsigned long>(code)); }

// Every socket is in one poll at most once: Wine's server can fail an assertion when one poll
// holds the same socket twice (see DEVELOPERS.md).
TSocket ConnectToPrinter(const TPrinterAddress& address, const TNetworkOptions& options, const TPrintControl& control) {
  const TNetworkTimeouts& t = options.timeouts;
  const ULONGLONG end = Now() + t.connectMs;
  std::vector<TEndpoint> endpoints;
  if (options.lookUp) {
    NumericEndpoints(options.lookUp(address), endpoints);
  } else {
    const int looked = LookUpHost(address, t.connectMs, control, endpoints);
    if (looked != 0) throw std::runtime_error(LookUpFailure(address, looked, SocketErrorText(looked), t.connectMs));
  }
  if (endpoints.empty()) throw std::runtime_error(LookUpFailure(address, wsa::kNoData, "", t.connectMs));

  std::vector<TSocket> pending;
  size_t next = 0;
  ULONGLONG nextAt = 0;
  int best = WSAETIMEDOUT;
  auto note = [&](int code) {
    if (ConnectFailureRank(code) > ConnectFailureRank(best)) best = code;
  };
  auto won = [&](size_t i) {
    TSocket s = std::move(pending[i]);
    for (TSocket& other : pending)
      if (other) ResetOnClose(other.Get());
    return s;
  };
  for (;;) {
    control.ThrowIfCancelled();
    const ULONGLONG now = Now();
    if (now >= end) break;
    if (next < endpoints.size() && (now >= nextAt || pending.empty())) {
      const TEndpoint& e = endpoints[next++];
      TSocket s(socket(e.family, SOCK_STREAM, IPPROTO_TCP));
      if (!s) {
        note(WSAGetLastError());
        continue;
      }
      u_long nonBlocking = 1;
      ioctlsocket(s.Get(), FIONBIO, &nonBlocking);
      if (connect(s.Get(), reinterpret_cast<const sockaddr*>(&e.address), e.length) == 0) {
        pending.push_back(std::move(s));
        return won(pending.size() - 1);
      }
      const int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) {
        note(error);
        continue;
      }
      pending.push_back(std::move(s));
      nextAt = now + t.headStartMs;
      continue;
    }
    if (pending.empty()) break;  // every address failed
    ULONGLONG wait = std::min<ULONGLONG>(kSliceMs, end - now);
    if (next < endpoints.size()) wait = std::min<ULONGLONG>(wait, nextAt > now ? nextAt - now : 0);
    std::vector<WSAPOLLFD> polled(pending.size());
    for (size_t i = 0; i < pending.size(); ++i) polled[i] = {pending[i].Get(), POLLWRNORM, 0};
    WSAPoll(polled.data(), static_cast<ULONG>(polled.size()), static_cast<INT>(wait));
    for (size_t i = 0; i < pending.size();) {
      // SO_ERROR too: WSAPoll before Windows 10 2004 does not report a failed connection.
      const int error = PendingError(pending[i].Get());
      if (error == 0 && (polled[i].revents & POLLWRNORM)) return won(i);
      if (error != 0 || (polled[i].revents & (POLLERR | POLLHUP | POLLNVAL))) {
        note(error != 0 ? error : WSAECONNREFUSED);
        pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
        polled.erase(polled.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      ++i;
    }
  }
  for (TSocket& s : pending) ResetOnClose(s.Get());
  throw std::runtime_error(ConnectFailure(address, best, SocketErrorText(best), t.connectMs));
}

}  // namespace vantrelo
