#include "printing/printer_address.h"

#include <gtest/gtest.h>

namespace vantrelo {
namespace {

TEST(PrinterAddress, ReadsHostsAddressesAndPorts) {
  const struct {
    const char* text;
    const char* host;
    unsigned port;
    const char* shown;
  } good[] = {
      {"zebra-1.shop.local", "zebra-1.shop.local", 9100, "zebra-1.shop.local:9100"},
      {"192.168.1.40", "192.168.1.40", 9100, "192.168.1.40:9100"},
      {"192.168.1.40:6101", "192.168.1.40", 6101, "192.168.1.40:6101"},
      {"  labels:9100\t", "labels", 9100, "labels:9100"},
      {"[fe80::1]:9100", "fe80::1", 9100, "[fe80::1]:9100"},
      {"[::1]", "::1", 9100, "[::1]:9100"},
      {"[fe80::1%eth0]:515", "fe80::1%eth0", 515, "[fe80::1%eth0]:515"},
      {"printer:1", "printer", 1, "printer:1"},
      {"printer:65535", "printer", 65535, "printer:65535"},
      {"étiquettes", "étiquettes", 9100, "étiquettes:9100"},
      {"socket://192.168.1.40:6101", "192.168.1.40", 6101, "192.168.1.40:6101"},  // as a script writes it
  };
  for (const auto& g : good) {
    const TResult<TPrinterAddress> parsed = ParsePrinterAddress(g.text);
    ASSERT_TRUE(parsed) << g.text << ": " << (parsed ? "" : parsed.Error().text);
    const TPrinterAddress& a = parsed.Value();
    EXPECT_EQ(a.host, g.host);
    EXPECT_EQ(a.port, g.port);
    EXPECT_EQ(a.Text(), g.shown);
  }
}

TEST(PrinterAddress, RefusesWhatNamesNoPrinterAndSaysWhy) {
  const struct {
    const char* text;
    const char* why;
  } bad[] = {
      {"", "no address"},
      {"   ", "no address"},
      {"printer:", "no valid port"},
      {"printer:0", "no valid port"},
      {"printer:65536", "no valid port"},
      {"printer:91OO", "no valid port"},
      {"printer:-1", "no valid port"},
      {"printer:9100:1", "more than one \":\""},
      {"fe80::1", "write it as [fe80::1]:9100"},
      {":9100", "no host"},
      {"[fe80::1", "closing"},
      {"[fe80::1]9100", "no port"},
      {"[]:9100", "no IPv6 address"},
      {"[printer]:9100", "no IPv6 address"},
      {"two words", "no host name"},
      {"a/b", "has \"/b\" after the address"},
      {"socket://", "no address"},
  };
  for (const auto& b : bad) {
    const TResult<TPrinterAddress> parsed = ParsePrinterAddress(b.text);
    ASSERT_FALSE(parsed) << b.text;
    EXPECT_NE(parsed.Error().text.find(b.why), std::string::npos) << b.text << ": " << parsed.Error().text;
  }
}

// What a script may write after -p, each with the whole reason: the command line shows it as it is.
TEST(PrinterAddress, SaysExactlyWhatIsWrongWithADirectAddress) {
  const struct {
    const char* text;
    const char* why;
  } bad[] = {
      {"socket://127.0.0.1:0", "\"socket://127.0.0.1:0\" has no valid port (1 to 65535) after \":\""},
      {"socket://127.0.0.1:65536", "\"socket://127.0.0.1:65536\" has no valid port (1 to 65535) after \":\""},
      {"socket://127.0.0.1:abc", "\"socket://127.0.0.1:abc\" has no valid port (1 to 65535) after \":\""},
      {"socket://127.0.0.1:9103/path",
       "\"socket://127.0.0.1:9103/path\" has \"/path\" after the address; a printer's address is only host[:port]"},
      {"socket://labels?queue=1",
       "\"socket://labels?queue=1\" has \"?queue=1\" after the address; a printer's address is only host[:port]"},
      {"socket://user@host",
       "\"socket://user@host\" holds a user name (\"user@\"); a printer's address is only host[:port]"},
      {"socket://user:secret@host:9100",
       "\"socket://user:secret@host:9100\" holds a user name (\"user:secret@\"); a printer's address is only "
       "host[:port]"},
      // A valid IPv6 address whose last group may have been meant as the port.
      {"socket://::1:9103",
       "\"socket://::1:9103\" is an IPv6 address without brackets: write it as [::1:9103]:9100, or as [::1]:9103 if "
       "9103 is the port"},
      {"socket://fe80::1", "\"socket://fe80::1\" is an IPv6 address without brackets: write it as [fe80::1]:9100"},
      // No IPv6 address as a whole, but one with a port.
      {"socket://fe80::1:65535", "\"socket://fe80::1:65535\" is an IPv6 address and a port without brackets: write "
                                 "it as [fe80::1]:65535"},
      {"socket://printer:9100:1", "\"socket://printer:9100:1\" has more than one \":\"; a host name or an IPv4 "
                                  "address is followed by one \":\" and the port"},
      {"socket://1:2:3:4:5:6:7:8:9", "\"socket://1:2:3:4:5:6:7:8:9\" is an IPv6 address and a port without "
                                     "brackets: write it as [1:2:3:4:5:6:7:8]:9"},
      {"socket://[::1:9103", "\"socket://[::1:9103\" has no closing \"]\""},
      {"socket://[1::2::3]:9100", "\"socket://[1::2::3]:9100\" holds no IPv6 address in its brackets"},
      {"socket://[12345::1]", "\"socket://[12345::1]\" holds no IPv6 address in its brackets"},
      {"socket://:9100", "\"socket://:9100\" has no host"},
      {"socket://la bels", "\"socket://la bels\" is no host name or address"},
      {"socket://", "no address"},
  };
  for (const auto& b : bad) {
    const TResult<TPrinterAddress> parsed = ParsePrinterAddress(b.text);
    ASSERT_FALSE(parsed) << b.text;
    EXPECT_EQ(parsed.Error().text, b.why) << b.text;
  }
  // IPv6 forms that are addresses, in brackets.
  for (const char* text : {"[::]", "[1:2:3:4:5:6:7:8]", "[::ffff:192.168.1.40]:9100", "[fe80::1%12]", "[1::]"}) {
    const TResult<TPrinterAddress> parsed = ParsePrinterAddress(text);
    EXPECT_TRUE(parsed) << text << ": " << (parsed ? "" : parsed.Error().text);
  }
}

TEST(PrinterAddress, TheLineForADirectAddressThatCannotBeUsed) {
  auto line = [](const char* name) {
    const TStatus checked = CheckDirectAddress(name);
    return checked ? std::string() : checked.Error().text;
  };
  EXPECT_EQ(line("socket://127.0.0.1:0"),
            "The address cannot be used: \"socket://127.0.0.1:0\" has no valid port (1 to 65535) after \":\".");
  EXPECT_EQ(line("socket://"), "No address follows \"socket://\".");
  // A line break in a script's argument stays on the one line of the message.
  EXPECT_EQ(line("socket://printer\n9100"),
            "The address cannot be used: \"socket://printer\\x0A9100\" is no host name or address.");
  for (const char* fine : {"socket://127.0.0.1:9100", "Label Printer", "printer:0", ""})
    EXPECT_TRUE(CheckDirectAddress(fine)) << fine;
}

TEST(PrinterAddress, OnlyTheSocketFormIsADirectAddress) {
  EXPECT_TRUE(IsSocketAddress("socket://192.168.1.40:9100"));
  EXPECT_TRUE(IsSocketAddress("SOCKET://labels"));
  EXPECT_EQ(SocketAddressPart("Socket://labels:6101"), "labels:6101");
  for (const char* name : {"Label Printer", "socket:/x", "tcp://labels", "ipp://labels", " socket://labels", "socket:"}) {
    EXPECT_FALSE(IsSocketAddress(name)) << name;
    EXPECT_EQ(SocketAddressPart(name), "") << name;
  }
}

}  // namespace
}  // namespace vantrelo
