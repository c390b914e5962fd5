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
    TPrinterAddress a;
    std::string why;
    ASSERT_TRUE(ParsePrinterAddress(g.text, a, why)) << g.text << ": " << why;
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
      {"printer:9100:1", "IPv6"},
      {"fe80::1", "in brackets"},
      {":9100", "no host"},
      {"[fe80::1", "closing"},
      {"[fe80::1]9100", "no port"},
      {"[]:9100", "no IPv6 address"},
      {"[printer]:9100", "no IPv6 address"},
      {"two words", "no host name"},
      {"a/b", "no host name"},
      {"socket://", "no address"},
  };
  for (const auto& b : bad) {
    TPrinterAddress a;
    std::string why;
    EXPECT_FALSE(ParsePrinterAddress(b.text, a, why)) << b.text;
    EXPECT_NE(why.find(b.why), std::string::npos) << b.text << ": " << why;
  }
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
