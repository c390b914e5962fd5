#include <winsock2.h>
#include <ws2tcpip.h>
// After the sockets' headers: the TCP tables' row types.
#include <iphlpapi.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/exception_message.h"
#include "base/handles_win32.h"
#include "base/system_error.h"
#include "base/text_win32.h"
#include "base/unique_handle.h"
#include "printing/network_delivery.h"
#include "printing/network_messages.h"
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

// How often a wait looks at the cancel and at the connection: well within the seconds a closing
// console leaves.
constexpr unsigned long kSliceMs = 100;

// Where the system cannot count unacknowledged bytes, the send buffer is kept this small (and no
// send offers more): what the printer has not taken is then never far behind what was handed over,
// and a printer that reads 16 KiB a second empties it in seconds. (Under Wine on the loopback a
// 100 MB print takes about twice as long as with the system's own buffer; a printer on a network
// takes far less than such a buffer lets through.)
constexpr int kSmallSendBuffer = 64 * 1024;

// At most this much of what the printer sends back is read at a time.
constexpr int kDrainLimit = 1024 * 1024;

ULONGLONG Now() { return GetTickCount64(); }

void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("The network cannot be used: Windows Sockets did not start.");
}

void ThrowIfCancelled(const TCancelToken* cancel) {
  if (cancel && cancel->Requested()) throw EPrintCancelled();
}

// Waits `ms`, or less once the cancel is set.
void Pause(const TCancelToken* cancel, unsigned long ms) {
  if (cancel)
    cancel->WaitFor(std::chrono::milliseconds(ms));
  else
    Sleep(ms);
}

std::string ErrorText(int code) { return SystemErrorText(static_cast<unsigned long>(code)); }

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
    memcpy(&e.address, a->ai_addr, a->ai_addrlen);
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

// Looks the host up, giving up after `ms`; a look-up given up goes on in the background and its
// result is then dropped. (It calls no socket function: the resolver alone.)
int LookUpHost(const TPrinterAddress& address, unsigned long ms, const TCancelToken* cancel,
               std::vector<TEndpoint>& endpoints) {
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
    ThrowIfCancelled(cancel);
  }
  const TAddrInfo found(std::exchange(lookup->found, nullptr));
  AddEndpoints(found.get(), endpoints);
  return lookup->status;
}

// The numeric addresses a test's look-up gives.
void NumericEndpoints(const std::vector<TPrinterAddress>& addresses, std::vector<TEndpoint>& endpoints) {
  const ADDRINFOW hints = StreamHints(AI_NUMERICHOST);
  for (const TPrinterAddress& a : addresses) {
    ADDRINFOW* found = nullptr;
    if (GetAddrInfoW(Wide(a.host).c_str(), std::to_wstring(a.port).c_str(), &hints, &found) != 0) continue;
    const TAddrInfo owner(found);
    AddEndpoints(found, endpoints);
  }
}

int PendingError(SOCKET s) {
  int error = 0;
  int length = sizeof error;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) return WSAGetLastError();
  return error;
}

// Resets the connection when it is closed: what the printer has is then no whole job.
void ResetOnClose(SOCKET s) {
  linger abort{1, 0};
  setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}

// Connects to the host's addresses, all within the connect time: the first is tried at once, each
// next one when the one before has failed or has not connected within the head start, and the
// first to connect wins (the others are reset). Every socket is in one poll at most once: Wine's
// server can fail an assertion when one poll holds the same socket twice (see DEVELOPERS.md).
TSocket Connect(const TPrinterAddress& address, const TNetworkOptions& options, const TCancelToken* cancel) {
  const TNetworkTimeouts& t = options.timeouts;
  const ULONGLONG end = Now() + t.connectMs;
  std::vector<TEndpoint> endpoints;
  if (options.lookUp) {
    NumericEndpoints(options.lookUp(address), endpoints);
  } else {
    const int looked = LookUpHost(address, t.connectMs, cancel, endpoints);
    if (looked != 0) throw std::runtime_error(LookUpFailure(address, looked, ErrorText(looked), t.connectMs));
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
    ThrowIfCancelled(cancel);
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
  throw std::runtime_error(ConnectFailure(address, best, ErrorText(best), t.connectMs));
}

// ---- what the system says of the connection ----

// TCP_INFO_v0 of SIO_TCP_INFO (Windows 10 1703 and later), as mstcpip.h declares it for that
// version: declared here so that the build does not depend on the headers' target version.
struct TTcpInfoV0 {
  int State;  // TCPSTATE
  ULONG Mss;
  ULONG64 ConnectionTimeMs;
  BOOLEAN TimestampsEnabled;
  ULONG RttUs;
  ULONG MinRttUs;
  ULONG BytesInFlight;
  ULONG Cwnd;
  ULONG SndWnd;
  ULONG RcvWnd;
  ULONG RcvBuf;
  ULONG64 BytesOut;
  ULONG64 BytesIn;
  ULONG BytesReordered;
  ULONG BytesRetrans;
  ULONG FastRetrans;
  ULONG DupAcksIn;
  ULONG TimeoutEpisodes;
  UCHAR SynRetrans;
};
constexpr DWORD kSioTcpInfo = _WSAIORW(IOC_VENDOR, 39);

bool ReadTcpInfo(SOCKET s, TTcpInfoV0& info) {
  DWORD version = 0, returned = 0;
  return WSAIoctl(s, kSioTcpInfo, &version, sizeof version, &info, sizeof info, &returned, nullptr, nullptr) == 0 &&
         returned >= offsetof(TTcpInfoV0, SynRetrans);
}

// TCPSTATE: 0 closed, 4 established, 5 FIN-WAIT-1, 6 FIN-WAIT-2, 7 CLOSE-WAIT, 8 closing,
// 9 LAST-ACK, 10 TIME-WAIT.
TSendSide SideOfTcpInfo(int state) {
  switch (state) {
    case 4:
    case 7:
      return TSendSide::Open;
    case 5:
    case 8:
    case 9:
      return TSendSide::Closing;
    case 6:
    case 10:
      return TSendSide::Acknowledged;
    case 0:
      return TSendSide::Gone;
    default:
      return TSendSide::Unknown;
  }
}

// MIB_TCP_STATE of the TCP tables counts the same states from 1 (1 closed ... 11 TIME-WAIT), and
// adds 12, deleted.
TSendSide SideOfTableState(DWORD state) {
  if (state == 12) return TSendSide::Gone;
  return state >= 1 && state <= 11 ? SideOfTcpInfo(static_cast<int>(state) - 1) : TSendSide::Unknown;
}

// The system's TCP tables (iphlpapi.dll from the system folder, loaded on the first use and kept).
struct TTcpTables {
  decltype(&::GetTcpTable) v4 = nullptr;
  decltype(&::GetTcp6Table) v6 = nullptr;
};

const TTcpTables& TcpTables() {
  static const TTcpTables tables = [] {
    TTcpTables t;
    if (const HMODULE library = LoadLibraryExW(L"iphlpapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
      t.v4 = reinterpret_cast<decltype(&::GetTcpTable)>(reinterpret_cast<void*>(GetProcAddress(library, "GetTcpTable")));
      t.v6 =
          reinterpret_cast<decltype(&::GetTcp6Table)>(reinterpret_cast<void*>(GetProcAddress(library, "GetTcp6Table")));
    }
    return t;
  }();
  return tables;
}

enum class TListed { Failed, No, Yes };

DWORD RowState(const MIB_TCPROW& row) { return row.dwState; }
DWORD RowState(const MIB_TCP6ROW& row) { return static_cast<DWORD>(row.State); }

// The state of the connection from `local` to `remote` in the system's TCP table.
template <typename TTable, typename TFunction, typename TMatch>
TListed FindInTable(TFunction get, TMatch matches, DWORD& state) {
  if (!get) return TListed::Failed;
  ULONG size = 0;
  std::vector<unsigned long long> buffer;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ULONG result = get(buffer.empty() ? nullptr : reinterpret_cast<TTable*>(buffer.data()), &size, FALSE);
    if (result == ERROR_INSUFFICIENT_BUFFER) {
      buffer.assign(size / sizeof(unsigned long long) + 1, 0);
      continue;
    }
    if (result != NO_ERROR || buffer.empty()) return TListed::Failed;
    const TTable* table = reinterpret_cast<const TTable*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i)
      if (matches(table->table[i])) {
        state = RowState(table->table[i]);
        return TListed::Yes;
      }
    return TListed::No;
  }
  return TListed::Failed;
}

TListed TableState(const sockaddr_storage& local, const sockaddr_storage& remote, DWORD& state) {
  if (local.ss_family == AF_INET) {
    const auto& l = reinterpret_cast<const sockaddr_in&>(local);
    const auto& r = reinterpret_cast<const sockaddr_in&>(remote);
    return FindInTable<MIB_TCPTABLE>(
        TcpTables().v4,
        [&](const MIB_TCPROW& row) {
          return row.dwLocalAddr == l.sin_addr.s_addr && (row.dwLocalPort & 0xFFFF) == l.sin_port &&
                 row.dwRemoteAddr == r.sin_addr.s_addr && (row.dwRemotePort & 0xFFFF) == r.sin_port;
        },
        state);
  }
  if (local.ss_family == AF_INET6) {
    const auto& l = reinterpret_cast<const sockaddr_in6&>(local);
    const auto& r = reinterpret_cast<const sockaddr_in6&>(remote);
    DWORD found = 0;
    const TListed listed = FindInTable<MIB_TCP6TABLE>(
        TcpTables().v6,
        [&](const MIB_TCP6ROW& row) {
          return memcmp(&row.LocalAddr, &l.sin6_addr, sizeof l.sin6_addr) == 0 &&
                 (row.dwLocalPort & 0xFFFF) == l.sin6_port &&
                 memcmp(&row.RemoteAddr, &r.sin6_addr, sizeof r.sin6_addr) == 0 &&
                 (row.dwRemotePort & 0xFFFF) == r.sin6_port;
        },
        found);
    state = found;
    return listed;
  }
  return TListed::Failed;
}

}  // namespace

struct TNetworkSink::TConnection {
  TPrinterAddress address;
  TNetworkTimeouts timeouts;
  const TCancelToken* cancel = nullptr;
  TPrintProgress* progress = nullptr;
  TSocket socket;
  sockaddr_storage local{}, remote{};
  bool tcpInfo = false;  // SIO_TCP_INFO counts what the printer acknowledged
  bool listed = false;   // the connection was seen in the system's TCP table
  bool peerClosed = false;
  int chunk = INT_MAX;  // the most one send offers
  std::unique_ptr<TDelivery> delivery;

  [[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

  void Publish() {
    if (progress) progress->sent.store(delivery->Taken());
  }

  // Reads what the system says of the connection. The TCP table is read only once our side is
  // closed: before that its state tells nothing new.
  void Observe(bool closing) {
    TTcpReading reading;
    TTcpInfoV0 info{};
    if (tcpInfo && ReadTcpInfo(socket.Get(), info)) {
      reading.side = SideOfTcpInfo(info.State);
      const std::uint64_t sent = info.BytesOut > info.BytesRetrans ? info.BytesOut - info.BytesRetrans : 0;
      const std::uint64_t acknowledged = sent > info.BytesInFlight ? sent - info.BytesInFlight : 0;
      const std::uint64_t handed = delivery->HandedCount();
      reading.unacknowledged = handed - std::min(acknowledged, handed);
    } else if (closing) {
      DWORD state = 0;
      switch (TableState(local, remote, state)) {
        case TListed::Yes:
          listed = true;
          reading.side = SideOfTableState(state);
          break;
        case TListed::No:
          // Gone only once it was there: a system that does not list it says nothing.
          if (listed) reading.side = TSendSide::Gone;
          break;
        case TListed::Failed:
          break;
      }
    }
    delivery->Read(reading, Now());
    Publish();
    if (reading.side == TSendSide::Gone) Fail(ResetFailure(address, *delivery));
  }

  // A send, recv or shutdown failed with `error`.
  [[noreturn]] void Broken(int error) {
    switch (error) {
      case WSAECONNRESET:
      case WSAECONNABORTED:
      case WSAENETRESET:
        Fail(ResetFailure(address, *delivery));
      case WSAESHUTDOWN:
      case WSAENOTCONN:
        Fail(ClosedFailure(address, *delivery));
      default:
        Fail(NetworkFailure(address, "stopped taking data: " + ErrorText(error) + "; " + delivery->TakenText() + "."));
    }
  }

  // Reads and drops what the printer sent back (a status); notes its close.
  void Drain() {
    char sink[16384];
    for (int total = 0; total < kDrainLimit;) {
      const int n = recv(socket.Get(), sink, sizeof sink, 0);
      if (n > 0) {
        total += n;
        continue;
      }
      if (n == 0) {
        peerClosed = true;
        return;
      }
      const int error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK) return;
      Broken(error);
    }
  }

  // Waits one slice for `events` and handles what came: a reset fails the print, what the printer
  // sent is read. The socket is polled alone (see Connect). Gives the events that came.
  SHORT PollOnce(SHORT events) {
    const bool closedBefore = peerClosed;
    if (peerClosed) events &= ~POLLRDNORM;
    if (events == 0) {
      Pause(cancel, kSliceMs);
      return 0;
    }
    WSAPOLLFD polled{socket.Get(), events, 0};
    const int ready = WSAPoll(&polled, 1, static_cast<INT>(kSliceMs));
    if (ready < 0) Broken(WSAGetLastError());
    if (ready == 0) return 0;
    if (polled.revents & (POLLERR | POLLNVAL)) {
      // Windows and Wine alike report a reset so; Wine's recv then gives 0 as for a close.
      const int error = PendingError(socket.Get());
      Broken(error != 0 ? error : WSAECONNRESET);
    }
    if (!peerClosed && (polled.revents & (POLLRDNORM | POLLHUP))) Drain();
    // The printer had closed its side: nothing more comes to read, and the poll answers at once.
    if (closedBefore && !(polled.revents & POLLWRNORM)) Pause(cancel, kSliceMs);
    return polled.revents;
  }

  // The printer took nothing for the stall bound.
  void CheckStall() {
    if (delivery->IdleMs(Now()) < timeouts.stallMs) return;
    Fail(peerClosed ? ClosedFailure(address, *delivery) : StallFailure(address, timeouts.stallMs, *delivery));
  }

  void Send(const unsigned char* data, std::size_t count) {
    ULONGLONG lastLook = Now();
    for (std::size_t off = 0; off < count;) {
      const int offer = static_cast<int>(std::min<std::size_t>(count - off, static_cast<std::size_t>(chunk)));
      const int n = send(socket.Get(), reinterpret_cast<const char*>(data) + off, offer, 0);
      if (n > 0) {
        off += static_cast<std::size_t>(n);
        delivery->Handed(static_cast<std::uint64_t>(n), Now());
        if (tcpInfo && Now() - lastLook >= kSliceMs) {
          Observe(false);
          lastLook = Now();
        }
        Publish();
        continue;
      }
      const int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) Broken(error);
      // Room for more comes as the printer takes bytes; what it sends back meanwhile is read.
      for (;;) {
        ThrowIfCancelled(cancel);
        const SHORT came = PollOnce(POLLWRNORM | POLLRDNORM);
        if (came & POLLWRNORM) break;
        Observe(false);
        lastLook = Now();
        CheckStall();
      }
    }
  }

  void Finish() {
    if (shutdown(socket.Get(), SD_SEND) != 0) Broken(WSAGetLastError());
    const ULONGLONG began = Now();
    ULONGLONG allTakenAt = 0, looked = began;
    bool wasClosed = false;
    for (;;) {
      // A look at the connection (the TCP table costs milliseconds) once a slice, the first after
      // one (most printers close their side at once), and at once when the printer closes its
      // side; none once it has every byte.
      if (!delivery->AllTaken() && (Now() - looked >= kSliceMs || peerClosed != wasClosed)) {
        Observe(true);
        looked = Now();
        wasClosed = peerClosed;
      }
      const ULONGLONG now = Now();
      if (delivery->AllTaken()) {
        if (!allTakenAt) allTakenAt = now;
        // A printer that closes its side too is done; one that keeps the connection open (as
        // label printers do) has every byte all the same, and so does one whose print is
        // cancelled now: too late to stop it.
        if (peerClosed || now - allTakenAt >= timeouts.closeMs || (cancel && cancel->Requested())) return;
      } else if (!tcpInfo && !listed) {
        // Nothing tells what was acknowledged (the system's table does not list the connection):
        // the printer's normal close, or its silence, is all there is to go by.
        if (peerClosed || now - began >= timeouts.closeMs) return;
        ThrowIfCancelled(cancel);
      } else {
        CheckStall();
        ThrowIfCancelled(cancel);
      }
      PollOnce(POLLRDNORM);
    }
  }

};

TNetworkSink::TNetworkSink(const TPrinterAddress& address, std::uint64_t size, const TNetworkOptions& options,
                           const TCancelToken* cancel, TPrintProgress* progress)
    : connection_(std::make_unique<TConnection>()) {
  StartWinsock();
  TConnection& c = *connection_;
  c.address = address;
  c.timeouts = options.timeouts;
  c.cancel = cancel;
  c.progress = progress;
  c.socket = Connect(address, options, cancel);
  int length = sizeof c.local;
  getsockname(c.socket.Get(), reinterpret_cast<sockaddr*>(&c.local), &length);
  length = sizeof c.remote;
  getpeername(c.socket.Get(), reinterpret_cast<sockaddr*>(&c.remote), &length);
  TTcpInfoV0 info{};
  c.tcpInfo = ReadTcpInfo(c.socket.Get(), info);
  std::uint64_t queueBound = 0;
  if (!c.tcpInfo) {
    int buffer = kSmallSendBuffer;
    setsockopt(c.socket.Get(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
    int readBack = 0;
    length = sizeof readBack;
    if (getsockopt(c.socket.Get(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char*>(&readBack), &length) != 0 ||
        readBack < buffer)
      readBack = buffer;
    c.chunk = readBack;
    // Twice the buffer: a system may let one send run past it.
    queueBound = 2 * static_cast<std::uint64_t>(readBack);
  }
  c.delivery = std::make_unique<TDelivery>(size, queueBound, Now());
  if (c.tcpInfo) c.Observe(false);
  c.Publish();
}

TNetworkSink::~TNetworkSink() = default;

void TNetworkSink::Write(const unsigned char* data, std::size_t count) { connection_->Send(data, count); }

void TNetworkSink::End() {
  TConnection& c = *connection_;
  c.Finish();
  c.socket.Reset();
}

void TNetworkSink::Abort() noexcept {
  TConnection& c = *connection_;
  if (!c.socket) return;
  ResetOnClose(c.socket.Get());
  c.socket.Reset();
}

std::string TNetworkSink::TakenText() const { return connection_->delivery->TakenText(); }

void PrintToNetworkPrinter(TPrintSource& source, const TPrinterAddress& address, const TPrintControl& control,
                           const TNetworkOptions& options) {
  if (control.progress) control.progress->total.store(source.Size());
  const std::unique_ptr<TNetworkSink> sink = OpenSink(control, [&] {
    return std::make_unique<TNetworkSink>(address, source.Size(), options, control.cancel, control.progress);
  });
  // The loop counts the bytes it hands over; the caller's progress counts what the printer took,
  // which the sink reports.
  TPrintProgress handed;
  try {
    PumpPrint(source, *sink, TPrintControl{control.cancel, &handed});
  } catch (...) {
    const TPrintFailure why = handed.failure.load();
    control.Failed(why);
    if (why == TPrintFailure::File)
      throw std::runtime_error(FileFailure(address, CurrentExceptionMessage(), sink->TakenText()));
    throw;
  }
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
                          const TNetworkOptions& options, const TPrintControl& control) {
  TReaderSource source(size, read);
  PrintToNetworkPrinter(source, address, control, options);
}

}  // namespace vantrelo
