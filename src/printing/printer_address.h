// Addresses of network printers that take raw jobs over TCP: "host[:port]", where host is a host
// name, an IPv4 address or an IPv6 address in brackets ("[fe80::1]:9100"), and the port is 9100
// when left out. Scripts may name one directly as "socket://host[:port]".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vantrelo {

inline constexpr std::uint16_t kRawPrintPort = 9100;

struct TPrinterAddress {
  std::string host;  // without brackets
  std::uint16_t port = kRawPrintPort;

  // "host:port", with brackets around an IPv6 address: how messages name the printer.
  std::string Text() const;
};

// Parses "host[:port]" (blanks around it ignored; a leading "socket://" too, as scripts write
// addresses). Fails, with a reason that quotes the text, for an empty address, a bad or
// missing port after ":" (1 to 65535), a user name ("user@") or a path ("/queue") as URLs have
// them, an unclosed bracket, brackets around no IPv6 address, an IPv6 address without brackets
// (the advice to bracket it is given only for what is one), more than one ":" otherwise, or a host
// with characters no host name or address holds.
TResult<TPrinterAddress> ParsePrinterAddress(std::string_view text);

// Whether a printer name is a direct address: it begins with "socket://" (letter case ignored).
bool IsSocketAddress(std::string_view printerName);

// The "host[:port]" part of a direct address.
std::string_view SocketAddressPart(std::string_view printerName);

// A direct address that cannot be read fails with the line that says why (after "The specified
// printer does not exist!"); anything else passes.
TStatus CheckDirectAddress(std::string_view printerName);

}  // namespace vantrelo
