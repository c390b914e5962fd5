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
        Iphlpapi().GetTcpTable,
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
        Iphlpapi().GetTcp6Table,
        [&](const MIB_TCP6ROW& row) {
          return std::memcmp(&row.LocalAddr, &l.sin6_addr, sizeof l.sin6_addr) == 0 &&
                 (row.dwLocalPort & 0xFFFF) == l.sin6_port &&
                 std::memcmp(&row.RemoteAddr, &r.sin6_addr, sizeof r.sin6_addr) == 0 &&
                 (row.dwRemotePort & 0xFFFF) == r.sin6_port;
        },
        found);
    state = found;
    return listed;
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

TTcpReading TTcpWatch::Look(std::uint64_t handed, bool closing) {
  TTcpReading reading;
  TTcpInfoV0 info{};
  if (counts_ && ReadTcpInfo(socket_, info)) {
    reading.side = SideOfTcpInfo(info.State);
    const std::uint64_t sent = info.BytesOut > info.BytesRetrans ? info.BytesOut - info.BytesRetrans : 0;
    const std::uint64_t acknowledged = sent > info.BytesInFlight ? sent - info.BytesInFlight : 0;
    reading.unacknowledged = handed - std::min(acknowledged, handed);
  } else if (closing) {
    DWORD state = 0;
    switch (TableState(local_, remote_, state)) {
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
