// What a network printer took of a job, from the readings each system gives: Windows 10 1703 and
// later count unacknowledged bytes (SIO_TCP_INFO, which Wine lacks: shown here only), older ones
// and Wine give the TCP state alone.
#include "printing/network_delivery.h"

#include <gtest/gtest.h>

#include "printing/network_messages.h"

namespace vantrelo {
namespace {

constexpr std::uint64_t kSize = 1000000;

// Its counters are not documented as to retransmissions: what they give is at least what was
// acknowledged, and a count that reaches every byte is every byte (a job that fills the printer's
// buffer to the last byte, whose close cannot be acknowledged until the printer reads on).
TEST(Delivery, WhereTheSystemCountsAcknowledgementsTheCountIsALowerBoundAndIsTheProgress) {
  TDelivery d(kSize, 0, 0);
  d.Read({TSendSide::Open, 0}, 0);
  d.Handed(600000, 10);
  EXPECT_EQ(d.Taken(), 0u) << "handed over is not taken";
  EXPECT_EQ(d.IdleMs(5000), 5000u) << "the system accepting bytes is no progress";
  d.Read({TSendSide::Open, 540000}, 6000);
  EXPECT_EQ(d.Taken(), 60000u);
  EXPECT_EQ(d.IdleMs(6000), 0u);
  EXPECT_EQ(d.TakenText(), "it took at least 60000 of 1000000 bytes");
  d.Read({TSendSide::Open, 550000}, 7000);  // a count that falls (a retransmission) takes nothing back
  EXPECT_EQ(d.Taken(), 60000u);
  EXPECT_EQ(d.IdleMs(8000), 2000u);
  d.Handed(400000, 8000);
  d.Read({TSendSide::Closing, 1}, 9000);
  EXPECT_FALSE(d.AllTaken());
  d.Read({TSendSide::Closing, 0}, 9100);
  EXPECT_EQ(d.Taken(), kSize);
  EXPECT_TRUE(d.AllTaken()) << "every byte counted, though the close of our side is not acknowledged";
  EXPECT_EQ(d.TakenText(), "it took 1000000 of 1000000 bytes");
}

TEST(Delivery, WithoutACountTheSendBufferBoundsWhatMayStillWait) {
  TDelivery d(kSize, 65536, 0);
  d.Handed(40000, 10);
  EXPECT_EQ(d.Taken(), 0u);
  EXPECT_EQ(d.TakenText(), "it may not have taken all 1000000 bytes");
  d.Handed(100000, 20);
  EXPECT_EQ(d.Taken(), 140000u - 65536u);
  EXPECT_EQ(d.TakenText(), "it took at least 74464 of 1000000 bytes");
  EXPECT_EQ(d.IdleMs(30020), 30000u) << "the system taking bytes is the progress";
  d.Handed(860000, 40000);
  d.Read({TSendSide::Unknown, std::nullopt}, 41000);
  d.Read({TSendSide::Closing, std::nullopt}, 42000);
  EXPECT_FALSE(d.AllTaken());
  EXPECT_EQ(d.IdleMs(42000), 2000u);
  d.Read({TSendSide::Acknowledged, std::nullopt}, 43000);
  EXPECT_TRUE(d.AllTaken());
  EXPECT_EQ(d.TakenText(), "it took 1000000 of 1000000 bytes");
  EXPECT_EQ(d.IdleMs(43000), 0u);
}

TEST(Delivery, AnAcknowledgedCloseBeforeEveryByteIsHandedOverIsNoWholeJob) {
  TDelivery d(kSize, 0, 0);
  d.Handed(1000, 0);
  d.Read({TSendSide::Acknowledged, 0}, 10);
  EXPECT_FALSE(d.AllTaken());
  EXPECT_EQ(d.TakenText(), "it took 1000 of 1000000 bytes");
}

TEST(NetworkMessages, EachFailureNamesTheAddressAndWhatToDo) {
  const TPrinterAddress a{"labels.shop", 9100};
  TDelivery d(2248, 65536, 0);
  d.Handed(2248, 0);
  TDelivery all(2248, 0, 0);
  all.Handed(2248, 0);
  all.Read({TSendSide::Open, 0}, 10);
  const struct {
    std::string message;
    std::string expected;
  } cases[] = {
      {LookUpFailure(a, wsa::kHostNotFound, "", 10000),
       "The network printer at labels.shop:9100 cannot be found: there is no host named \"labels.shop\"."},
      {LookUpFailure(a, wsa::kTryAgain, "Nonauthoritative host not found.", 10000),
       "The network printer at labels.shop:9100 cannot be found: no DNS server answered for \"labels.shop\". Check "
       "the network connection, or try again."},
      {LookUpFailure(a, wsa::kNoData, "", 10000),
       "The network printer at labels.shop:9100 cannot be found: the name \"labels.shop\" exists but has no "
       "address."},
      {LookUpFailure(a, wsa::kNoRecovery, "", 10000),
       "The network printer at labels.shop:9100 cannot be found: the DNS server failed to look up \"labels.shop\"."},
      {LookUpFailure(a, wsa::kTimedOut, "", 10000),
       "The network printer at labels.shop:9100 cannot be found: looking up \"labels.shop\" took longer than 10 "
       "seconds."},
      {LookUpFailure(a, 10022, "An invalid argument was supplied.", 10000),
       "The network printer at labels.shop:9100 cannot be found: An invalid argument was supplied."},
      {ConnectFailure(a, wsa::kRefused, "", 10000), "The network printer at labels.shop:9100 refused the connection."},
      {ConnectFailure(a, wsa::kHostUnreachable, "", 10000), "The network printer at labels.shop:9100 cannot be reached."},
      {ConnectFailure(a, wsa::kTimedOut, "", 1000),
       "The network printer at labels.shop:9100 did not answer within 1 second."},
      {StallFailure(a, 30000, d),
       "The network printer at labels.shop:9100 took no more data for 30 seconds; it may not have taken all 2248 "
       "bytes."},
      {ResetFailure(a, d), "The network printer at labels.shop:9100 reset the connection; it may not have taken all "
                           "2248 bytes."},
      {ResetFailure(a, all), "The network printer at labels.shop:9100 took all 2248 bytes and then reset the "
                             "connection; it may not have printed them."},
      {ClosedFailure(a, d), "The network printer at labels.shop:9100 closed the connection before it had taken every "
                            "byte; it may not have taken all 2248 bytes."},
      {FileFailure(a, "Stream read error", d.TakenText()),
       "The file could not be read to its end (Stream read error), so the job to the network printer at "
       "labels.shop:9100 was reset; it may not have taken all 2248 bytes."},
  };
  for (const auto& c : cases) EXPECT_EQ(c.message, c.expected);
}

// Of several addresses that failed, the one that says most about the printer is reported.
TEST(NetworkMessages, ARefusalSaysMoreThanAnUnreachableNetworkOrSilence) {
  EXPECT_GT(ConnectFailureRank(wsa::kRefused), ConnectFailureRank(wsa::kNetworkUnreachable));
  EXPECT_GT(ConnectFailureRank(wsa::kHostUnreachable), ConnectFailureRank(wsa::kAddressNotAvailable));
  EXPECT_GT(ConnectFailureRank(wsa::kAddressNotAvailable), ConnectFailureRank(wsa::kTimedOut));
}

}  // namespace
}  // namespace vantrelo
