// What a failed network print says, in words a user can act on. Portable (Winsock's error numbers
// are fixed), so every text is tested natively.
#pragma once

#include <string>

#include "printing/network_delivery.h"
#include "printing/printer_address.h"

namespace vantrelo {

// Winsock's numbers for the failures that have words of their own.
namespace wsa {
inline constexpr int kAddressNotAvailable = 10049;  // WSAEADDRNOTAVAIL
inline constexpr int kNetworkDown = 10050;          // WSAENETDOWN
inline constexpr int kNetworkUnreachable = 10051;   // WSAENETUNREACH
inline constexpr int kTimedOut = 10060;             // WSAETIMEDOUT
inline constexpr int kRefused = 10061;              // WSAECONNREFUSED
inline constexpr int kHostUnreachable = 10065;      // WSAEHOSTUNREACH
inline constexpr int kHostNotFound = 11001;         // WSAHOST_NOT_FOUND, EAI_NONAME
inline constexpr int kTryAgain = 11002;             // WSATRY_AGAIN, EAI_AGAIN: no DNS server answered
inline constexpr int kNoRecovery = 11003;           // WSANO_RECOVERY, EAI_FAIL
inline constexpr int kNoData = 11004;               // WSANO_DATA, EAI_NODATA: a name without an address
}  // namespace wsa

// "The network printer at <address> " + what.
std::string NetworkFailure(const TPrinterAddress& address, const std::string& what);

// Looking up the host failed with `code`; `systemText` is the system's own text for it, for codes
// without words of their own. `lookupMs` is the bound of a look-up that took too long.
std::string LookUpFailure(const TPrinterAddress& address, int code, const std::string& systemText,
                          unsigned long lookupMs);

// No address of the host connected; `code` is the most telling failure among them (see
// ConnectFailureRank), `connectMs` the bound of them all.
std::string ConnectFailure(const TPrinterAddress& address, int code, const std::string& systemText,
                           unsigned long connectMs);

// How much a connect failure says about the printer: a refusal (something answered) says most,
// then an unreachable network, then any other error, then no answer at all.
int ConnectFailureRank(int code);

// The printer took nothing for `stallMs` while bytes were waiting for it.
std::string StallFailure(const TPrinterAddress& address, unsigned long stallMs, const TDelivery& delivery);
// The printer reset the connection (after it had taken every byte: it may not have printed them),
// or closed it before it had taken every byte.
std::string ResetFailure(const TPrinterAddress& address, const TDelivery& delivery);
std::string ClosedFailure(const TPrinterAddress& address, const TDelivery& delivery);
// The file could not be read to its end (`readError`), so the job was reset; `taken` is
// TDelivery::TakenText.
std::string FileFailure(const TPrinterAddress& address, const std::string& readError, const std::string& taken);

}  // namespace vantrelo
