/*
 * Reads the text of a network printer's address into a host and a port, or words a one-line reason
 * why it cannot. ParsePrinterAddress trims the text, drops a leading scheme, refuses what only a
 * URL would hold, and then takes one of two ways: brackets must hold an IPv6 address, while
 * anything else is a plain host with at most one colon. The small checks keep no state and look at
 * views into the trimmed copy, and the result gets its own copy of the host. CheckDirectAddress
 * runs the same parser over a printer name and keeps only the failure.
 */
#include "printing/printer_address.h"

#include "base/text.h"

namespace vantrelo {
namespace {

constexpr std::string_view kScheme = "socket://";

bool IsHostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || static_cast<unsigned char>(c) >= 0x80;  // internationalised names
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsDecimal(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsIpv4Address(std::string_view s) {
  int parts = 0;
  for (;;) {
    const size_t dot = s.find('.');
    // Without a further dot `dot` is npos, and substr then takes the whole rest as the last part.
    const std::string_view part = s.substr(0, dot);
    // The order matters: std::stoi throws on text that is no number, so it runs only on one to
    // three digits. "1.2.3." fails here too, since its last part is empty.
    if (!IsDecimal(part) || part.size() > 3 || std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    s.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// Groups of hexadecimal digits between colons ("1:ab:0"), the last one possibly an IPv4 address;
// counts them (an IPv4 address counts two). False for anything else.
bool CountIpv6Groups(std::string_view s, int& groups) {
  groups = 0;
  // No groups is a valid count of zero, because one side of "::" may be empty, as in "::1". A
  // wholly empty address still fails in IsIpv6Address, which wants eight groups when there is no
  // "::".
  if (s.empty()) return true;
  for (;;) {
    const size_t colon = s.find(':');
    const std::string_view group = s.substr(0, colon);
    if (colon == std::string_view::npos && group.find('.') != std::string_view::npos) {
      if (!IsIpv4Address(group)) return false;
      groups += 2;
      return true;
    }
    // An empty group comes from a colon at the start or the end ("1:"), or from the third colon of
    // ":::".
    if (group.empty() || group.size() > 4) return false;
    for (char c : group)
      if (!IsHexDigit(c)) return false;
    ++groups;
    if (colon == std::string_view::npos) return true;
    s.remove_prefix(colon + 1);
  }
}

// An IPv6 address in text form (eight groups, or fewer with one "::"), with an optional zone after
// "%" (an interface's name or number).
bool IsIpv6Address(std::string_view s) {
  if (const size_t percent = s.find('%'); percent != std::string_view::npos) {
    const std::string_view zone = s.substr(percent + 1);
    if (zone.empty()) return false;
    for (char c : zone)
      if (!IsHostChar(c)) return false;
    // The zone is cut off before the groups are counted, so in "fe80::1%eth0" only "fe80::1" has
    // to be hexadecimal.
    s = s.substr(0, percent);
  }
  const size_t gap = s.find("::");
  int before = 0, after = 0;
  if (gap == std::string_view::npos) return CountIpv6Groups(s, before) && before == 8;
  const std::string_view head = s.substr(0, gap), tail = s.substr(gap + 2);
  if (tail.find("::") != std::string_view::npos) return false;
  // The groups before "::" cannot end in an IPv4 address.
  if (head.find('.') != std::string_view::npos) return false;
  return CountIpv6Groups(head, before) && CountIpv6Groups(tail, after) && before + after <= 7;
}

bool ParsePort(std::string_view digits, std::uint16_t& port) {
  // Five digits keep the sum at 99999 or less, so it cannot overflow before the range check.
  // Leading zeros count as digits: "00080" is port 80, "009100" fails. `port` is written only on
  // success.
  if (!IsDecimal(digits) || digits.size() > 5) return false;
  unsigned value = 0;
  for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
  if (value == 0 || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

// The text in quotes, on one line: a control character (a line break in a script's argument) is
// shown by its code, so the reason stays one line.
std::string Quoted(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (const char c : s) {
    // As a plain char, which may be signed, a UTF-8 byte from 0x80 up could be negative: it would
    // pass for a control character and give a negative index into kHex. A line feed (0x0A) comes
    // out as \x0A.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F)
      quoted += std::string("\\x") + kHex[u >> 4] + kHex[u & 15];
    else
      quoted += c;
  }
  return quoted + "\"";
}

// Why a host with more than one ":" and no brackets is no address, with the bracket advice only
// for what is an IPv6 address (or one followed by a port).
std::string UnbracketedColonsReason(const std::string& shown, std::string_view s) {
  // The caller has already found two colons in `s`, so `last` is a real position.
  const size_t last = s.rfind(':');
  const std::string_view head = s.substr(0, last), tail = s.substr(last + 1);
  std::uint16_t port = 0;
  const bool headAndPort = IsIpv6Address(head) && ParsePort(tail, port);
  // Both readings can hold at once: "fe80::1:9100" is an address of three groups, and also
  // "fe80::1" followed by port 9100. The advice then offers both forms.
  if (IsIpv6Address(s)) {
    std::string why = Quoted(shown) + " is an IPv6 address without brackets: write it as [" + std::string(s) + "]:" +
                      std::to_string(kRawPrintPort);
    if (headAndPort)
      why += ", or as [" + std::string(head) + "]:" + std::string(tail) + " if " + std::string(tail) + " is the port";
    return why;
  }
  // Reached when only the split reading works, as for "fe80::1:10000", where five digits are too
  // long for a group but make a port.
  if (headAndPort)
    return Quoted(shown) + " is an IPv6 address and a port without brackets: write it as [" + std::string(head) +
           "]:" + std::string(tail);
  return Quoted(shown) + " has more than one \":\"; a host name or an IPv4 address is followed by one \":\" and "
                         "the port";
}

}  // namespace

std::string TPrinterAddress::Text() const {
  // A colon marks an IPv6 host, since the parser accepts no other host that holds one.
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

TResult<TPrinterAddress> ParsePrinterAddress(std::string_view text) {
  const std::string trimmed = Trim(text);
  // `s`, `host` and `port` point into `trimmed`, which therefore has to live until the result is
  // built.
  std::string_view s = trimmed;
  if (IsSocketAddress(s)) s = SocketAddressPart(s);
  if (s.empty()) return TError{"no address"};
  // What a URL may hold besides host and port, and a raw printer's address does not.
  if (const size_t at = s.find('@'); at != std::string_view::npos && s.find_first_of("/?#") > at) {
    return TError{Quoted(trimmed) + " holds a user name (" + Quoted(s.substr(0, at + 1)) +
          "); a printer's address is only host[:port]"};
  }
  if (const size_t path = s.find_first_of("/?#"); path != std::string_view::npos) {
    return TError{Quoted(trimmed) + " has " + Quoted(s.substr(path)) + " after the address; a printer's address is only "
                                                              "host[:port]"};
  }
  std::string_view host, port;
  bool hasPort = false;
  if (s.front() == '[') {
    const size_t close = s.find(']');
    if (close == std::string_view::npos) {
      return TError{Quoted(trimmed) + " has no closing \"]\""};
    }
    // In "[fe80::1]:9100" the "]" is at 8, so the host is the 7 characters from 1 on and `rest` is
    // ":9100".
    host = s.substr(1, close - 1);
    std::string_view rest = s.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        return TError{Quoted(trimmed) + " has text after \"]\" that is no port"};
      }
      // `hasPort` tells "host:" from "host": both leave `port` empty, but only the first is an
      // error, while the second gets the default.
      hasPort = true;
      port = rest.substr(1);
    }
    if (!IsIpv6Address(host)) {
      return TError{Quoted(trimmed) + " holds no IPv6 address in its brackets"};
    }
  } else {
    const size_t colon = s.find(':');
    if (colon != std::string_view::npos && s.find(':', colon + 1) != std::string_view::npos) {
      return TError{UnbracketedColonsReason(trimmed, s)};
    }
    host = s.substr(0, colon);
    if (colon != std::string_view::npos) {
      hasPort = true;
      port = s.substr(colon + 1);
    }
    bool valid = !host.empty();
    for (char c : host) valid = valid && IsHostChar(c);
    if (!valid) {
      return TError{host.empty() ? Quoted(trimmed) + " has no host" : Quoted(trimmed) + " is no host name or address"};
    }
  }
  std::uint16_t number = kRawPrintPort;
  if (hasPort && !ParsePort(port, number)) {
    return TError{Quoted(trimmed) + " has no valid port (1 to 65535) after \":\""};
  }
  return TPrinterAddress{std::string(host), number};
}

bool IsSocketAddress(std::string_view printerName) {
  return printerName.size() >= kScheme.size() && SameTextAscii(printerName.substr(0, kScheme.size()), kScheme);
}

std::string_view SocketAddressPart(std::string_view printerName) {
  return IsSocketAddress(printerName) ? printerName.substr(kScheme.size()) : std::string_view();
}

TStatus CheckDirectAddress(std::string_view printerName) {
  if (!IsSocketAddress(printerName)) return {};
  // The parser gets the name with its scheme, so the reason quotes what the script wrote.
  const TResult<TPrinterAddress> address = ParsePrinterAddress(printerName);
  if (address) return {};
  if (Trim(SocketAddressPart(printerName)).empty()) return TError{"No address follows \"socket://\"."};
  return TError{"The address cannot be used: " + address.Error().text + "."};
}

}  // namespace vantrelo
