#include "printing/tcp_watch_win32.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "base/system_functions_win32.h"

namespace vantrelo {
namespace {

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

enum class TListed { Failed, No, Yes };

DWORD RowState(const MIB_TCPROW& row) { return row.dwState; }
DWORD RowState(const MIB_TCP6ROW& row) { return static_cast<DWORD>(row.State); }

// The size the last read of a whole table needed on this thread: the next read starts with room
// for it, so that a look is one call, not a call for the size and then one for the table.
thread_local ULONG lastTableSize = 0;

// Reads a TCP table with `read(buffer, size)` and gives the state of the row that `matches`.
template <typename TTable, typename TRead, typename TMatch>
TListed FindInTable(TRead read, TMatch matches, DWORD& state) {
  // Room for a few hundred rows to begin with (the connections alone are few).
  ULONG size = std::max<ULONG>(lastTableSize, 16 * 1024);
  std::vector<unsigned long long> buffer;
  for (int attempt = 0; attempt < 4; ++attempt) {
    buffer.assign(size / sizeof(unsigned long long) + 1, 0);
    size = static_cast<ULONG>(buffer.size() * sizeof(unsigned long long));
    const ULONG result = read(buffer.data(), &size);
    if (result == ERROR_INSUFFICIENT_BUFFER) {
      size += size / 4;  // it may grow before the next call
      lastTableSize = size;
      continue;
    }
    if (result != NO_ERROR) return TListed::Failed;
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

bool SameIpv4(const sockaddr_in& l, const sockaddr_in& r, DWORD localAddr, DWORD localPort, DWORD remoteAddr,
              DWORD remotePort) {
  return localAddr == l.sin_addr.s_addr && (localPort & 0xFFFF) == l.sin_port && remoteAddr == r.sin_addr.s_addr &&
         (remotePort & 0xFFFF) == r.sin_port;
}

bool SameIpv6(const sockaddr_in6& l, const sockaddr_in6& r, const void* localAddr, DWORD localPort,
              const void* remoteAddr, DWORD remotePort) {
  return std::memcmp(localAddr, &l.sin6_addr, sizeof l.sin6_addr) == 0 && (localPort & 0xFFFF) == l.sin6_port &&
         std::memcmp(remoteAddr, &r.sin6_addr, sizeof r.sin6_addr) == 0 && (remotePort & 0xFFFF) == r.sin6_port;
}

// The state of the connection from `local` to `remote` in the system's TCP table. For IPv4 the
// table of connections (no listeners) first, and the whole table only when it is not there: under
// Wine the whole one costs more with every connection in TIME-WAIT (one per print, for a minute;
// 2,000 rows take 30 to 60 ms), and the connections' one, which leaves TIME-WAIT out, a few ms.
// Where TIME-WAIT is likely (both sides closed), the whole table at once.
TListed TableState(const sockaddr_storage& local, const sockaddr_storage& remote, bool timeWaitLikely, DWORD& state) {
  const auto extended = Iphlpapi().GetExtendedTcpTable;
  if (local.ss_family == AF_INET) {
    const auto& l = reinterpret_cast<const sockaddr_in&>(local);
    const auto& r = reinterpret_cast<const sockaddr_in&>(remote);
    const auto matches = [&](const MIB_TCPROW& row) {
      return SameIpv4(l, r, row.dwLocalAddr, row.dwLocalPort, row.dwRemoteAddr, row.dwRemotePort);
    };
    const auto read = [&](TCP_TABLE_CLASS kind) {
      return [&, kind](void* table, ULONG* size) {
        return extended ? extended(table, size, FALSE, AF_INET, kind, 0) : ULONG{ERROR_NOT_SUPPORTED};
      };
    };
    if (!timeWaitLikely) {
      const TListed listed = FindInTable<MIB_TCPTABLE>(read(TCP_TABLE_BASIC_CONNECTIONS), matches, state);
      if (listed == TListed::Yes) return listed;
    }
    return FindInTable<MIB_TCPTABLE>(read(TCP_TABLE_BASIC_ALL), matches, state);
  }
  if (local.ss_family == AF_INET6) {
    const auto& l = reinterpret_cast<const sockaddr_in6&>(local);
    const auto& r = reinterpret_cast<const sockaddr_in6&>(remote);
    // No table of IPv6 connections alone without each row's process, which Wine finds by reading
    // every process's handles, row by row: the whole table it is.
    const auto all = Iphlpapi().GetTcp6Table;
    return FindInTable<MIB_TCP6TABLE>(
        [&](void* table, ULONG* size) {
          return all ? all(static_cast<MIB_TCP6TABLE*>(table), size, FALSE) : ULONG{ERROR_NOT_SUPPORTED};
        },
        [&](const MIB_TCP6ROW& row) {
          return SameIpv6(l, r, &row.LocalAddr, row.dwLocalPort, &row.RemoteAddr, row.dwRemotePort);
        },
        state);
  }
  return TListed::Failed;
}

}  // namespace

TTcpWatch::TTcpWatch(SOCKET s) : socket_(s) {
  int length = sizeof local_;
  getsockname(s, reinterpret_cast<sockaddr*>(&local_), &length);
  length = sizeof remote_;
  getpeername(s, reinterpret_cast<sockaddr*>(&remote_), &length);
  TTcpInfoV0 info{};
  counts_ = ReadTcpInfo(s, info);
}

TTcpReading TTcpWatch::Look(std::uint64_t handed, bool closing, bool peerClosed) {
  TTcpReading reading;
  TTcpInfoV0 info{};
  if (counts_ && ReadTcpInfo(socket_, info)) {
    reading.side = SideOfTcpInfo(info.State);
    const std::uint64_t sent = info.BytesOut > info.BytesRetrans ? info.BytesOut - info.BytesRetrans : 0;
    const std::uint64_t acknowledged = sent > info.BytesInFlight ? sent - info.BytesInFlight : 0;
    reading.unacknowledged = handed - std::min(acknowledged, handed);
  } else if (closing) {
    DWORD state = 0;
    switch (TableState(local_, remote_, peerClosed, state)) {
      case TListed::Yes:
        listed_ = true;
        reading.side = SideOfTableState(state);
        break;
      case TListed::No:
        // Gone only once it was there: a system that does not list it says nothing.
        if (listed_) reading.side = TSendSide::Gone;
        break;
      case TListed::Failed:
        break;
    }
  }
  return reading;
}

}  // namespace vantrelo
