#include "printing/printer_address.h"

#include "base/text.h"

namespace vantrelo {
namespace {

constexpr std::string_view kScheme = "socket://";

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;  // internationalised names
}

bool IsIpv6Char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.' ||
         c == '%' || IsHostChar(c);  // a zone after "%" may be an interface name
}

bool ParsePort(std::string_view digits, std::uint16_t& port) {
  if (digits.empty() || digits.size() > 5) return false;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

std::string TPrinterAddress::Text() const {
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool ParsePrinterAddress(std::string_view text, TPrinterAddress& address, std::string& why) {
  const std::string trimmed = Trim(text);
  std::string_view s = trimmed;
  if (IsSocketAddress(s)) s = SocketAddressPart(s);
  if (s.empty()) {
    why = "no address";
    return false;
  }
  std::string_view host, port;
  bool hasPort = false;
  if (s.front() == '[') {
    const size_t close = s.find(']');
    if (close == std::string_view::npos) {
      why = "\"" + trimmed + "\" has no closing \"]\"";
      return false;
    }
    host = s.substr(1, close - 1);
    std::string_view rest = s.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        why = "\"" + trimmed + "\" has text after \"]\" that is no port";
        return false;
      }
      hasPort = true;
      port = rest.substr(1);
    }
    bool valid = host.find(':') != std::string_view::npos;
    for (char c : host) valid = valid && IsIpv6Char(c);
    if (!valid) {
      why = "\"" + trimmed + "\" holds no IPv6 address in its brackets";
      return false;
    }
  } else {
    const size_t colon = s.find(':');
    if (colon != std::string_view::npos && s.find(':', colon + 1) != std::string_view::npos) {
      why = "\"" + trimmed + "\" looks like an IPv6 address: write it in brackets, as [" + trimmed + "]:9100";
      return false;
    }
    host = s.substr(0, colon);
    if (colon != std::string_view::npos) {
      hasPort = true;
      port = s.substr(colon + 1);
    }
    bool valid = !host.empty();
    for (char c : host) valid = valid && IsHostChar(c);
    if (!valid) {
      why = host.empty() ? "\"" + trimmed + "\" has no host" : "\"" + trimmed + "\" is no host name or address";
      return false;
    }
  }
  std::uint16_t number = kRawPrintPort;
  if (hasPort && !ParsePort(port, number)) {
    why = "\"" + trimmed + "\" has no valid port (1 to 65535) after \":\"";
    return false;
  }
  address.host = std::string(host);
  address.port = number;
  return true;
}

bool IsSocketAddress(std::string_view printerName) {
  return printerName.size() >= kScheme.size() && SameTextAscii(printerName.substr(0, kScheme.size()), kScheme);
}

std::string_view SocketAddressPart(std::string_view printerName) {
  return IsSocketAddress(printerName) ? printerName.substr(kScheme.size()) : std::string_view();
}

}  // namespace vantrelo
