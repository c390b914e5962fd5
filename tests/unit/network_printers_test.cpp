// [NetworkPrinters] against the installed printers: which entries are printers, and what -h says
// of each.
#include "printing/network_printers.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace vantrelo {
namespace {

// The comparison handed to both functions under test. It ignores case for ASCII letters, so ZEBRA
// DOCK 1 counts as a second Zebra Dock 1.
bool SameName(std::string_view a, std::string_view b) { return SameTextAscii(a, b); }

TEST(NetworkPrinters, JoinTheInstalledOnesUnlessTheirNameOrAddressIsTaken) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"Zebra Dock 1", "192.168.1.40"},
      {"label1", "10.0.0.9:9100"},        // an installed printer has this name
      {"Broken", "printer:0"},
      {"Blank", ""},
      {"IPv6", "[fe80::1]:6101"},
      {"ZEBRA DOCK 1", "10.0.0.1"},        // an earlier entry has this name
      {"Later", "socket://10.0.0.7"},
  };
  const std::vector<TNetworkPrinter> printers = NetworkPrinters(entries, {"Label1", "Office"}, SameName);
  // Entries that cannot be used stay in the result with their reason, so there is one printer per
  // entry, in the same order.
  ASSERT_EQ(printers.size(), entries.size());
  std::vector<std::string> shown;
  for (const TNetworkPrinter& p : printers) shown.push_back(DescribeNetworkPrinter(p));
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Zebra Dock 1  (network printer at 192.168.1.40:9100)",
                       "label1  (network printer at 10.0.0.9:9100) - not used: an installed printer has this name",
                       "Broken  (network printer) - left out: \"printer:0\" has no valid port (1 to 65535) after \":\"",
                       "Blank  (network printer) - left out: no address",
                       "IPv6  (network printer at [fe80::1]:6101)",
                       "ZEBRA DOCK 1  (network printer at 10.0.0.1:9100) - not used: an entry above has this name",
                       "Later  (network printer at 10.0.0.7:9100)",
                   }));

  const TNetworkPrinter* found = FindNetworkPrinter(printers, "zebra dock 1", SameName);
  ASSERT_NE(found, nullptr);
  // The address tells which of the two equal names was found: the earlier one.
  EXPECT_EQ(found->address.Text(), "192.168.1.40:9100");
  // Label1 is left to the installed printer, Broken and Blank have no usable address, and a part
  // of a name or a trailing blank does not match.
  for (const char* none : {"Label1", "Broken", "Blank", "", "Zebra Dock", "Zebra Dock 1 "})
    EXPECT_EQ(FindNetworkPrinter(printers, none, SameName), nullptr) << none;
}

}  // namespace
}  // namespace vantrelo
