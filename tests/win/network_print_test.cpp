// Raw jobs to a network printer over a real socket on the loopback: a listener in the test stands
// for the printer and records what it received, or misbehaves as a printer can.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "printing/network_print.h"

namespace vantrelo {
namespace {

// How the stand-in printer behaves once it has accepted the connection.
enum class TBehaviour { ReadAll, NeverRead, CloseAfterSome };

class TStandInPrinter {
 public:
  explicit TStandInPrinter(TBehaviour behaviour, int backlog = SOMAXCONN) : behaviour_(behaviour) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int length = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    listen(listener_, backlog);
  }
  ~TStandInPrinter() {
    stop_ = true;
    closesocket(listener_);
    if (thread_.joinable()) thread_.join();
    WSACleanup();
  }

  // Serves one connection in the background.
  void Serve() {
    thread_ = std::thread([this] {
      SOCKET c = accept(listener_, nullptr, nullptr);
      if (c == INVALID_SOCKET) return;
      char buf[65536];
      if (behaviour_ == TBehaviour::NeverRead) {
        while (!stop_) Sleep(10);
      } else {
        for (;;) {
          const int n = recv(c, buf, sizeof buf, 0);
          if (n <= 0) {
            sawEnd_ = n == 0;  // the sender shut down its side: the job is whole
            break;
          }
          received_.append(buf, static_cast<size_t>(n));
          if (behaviour_ == TBehaviour::CloseAfterSome && received_.size() >= 100000) break;
        }
      }
      closesocket(c);
    });
  }
  // A port where nothing listens (this one, once closed).
  void StopListening() { closesocket(std::exchange(listener_, INVALID_SOCKET)); }

  TPrinterAddress Address() const { return {"127.0.0.1", port_}; }
  const std::string& Received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }
  bool SawEnd() const { return sawEnd_; }

 private:
  TBehaviour behaviour_;
  SOCKET listener_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::string received_;
  bool sawEnd_ = false;
};

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131) ^ (i >> 9));
  return s;
}

// A reader over a string that hands out at most `piece` bytes per call.
TPieceReader ReaderOf(const std::string& data, size_t* calls = nullptr) {
  return [&data, calls, offset = size_t{0}](char* buffer, size_t capacity) mutable {
    const size_t n = std::min(capacity, data.size() - offset);
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(offset), data.begin() + static_cast<std::ptrdiff_t>(offset + n),
              buffer);
    offset += n;
    if (calls) ++*calls;
    return n;
  };
}

// The message a send fails with, or "" when it succeeds.
std::string Failure(const TPrinterAddress& address, const std::string& data, TNetworkTimeouts timeouts = {}) {
  try {
    SendToNetworkPrinter(address, data.size(), ReaderOf(data), timeouts);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(NetworkPrint, ThePrinterGetsExactlyTheBytesAndThenTheEnd) {
  for (size_t size : {size_t{1}, size_t{256 * 1024 - 1}, size_t{256 * 1024}, size_t{256 * 1024 + 1},
                      size_t{3 * 1024 * 1024 + 7}}) {
    SCOPED_TRACE(size);
    TStandInPrinter printer(TBehaviour::ReadAll);
    printer.Serve();
    const std::string data = Bytes(size);
    EXPECT_EQ(Failure(printer.Address(), data), "");
    EXPECT_TRUE(printer.Received() == data) << printer.Received().size() << " bytes received";
    EXPECT_TRUE(printer.SawEnd());
  }
}

TEST(NetworkPrint, EachFailureNamesTheAddress) {
  TNetworkTimeouts quick{1000, 1000, 1000};
  {
    TStandInPrinter printer(TBehaviour::ReadAll);
    printer.StopListening();
    const std::string address = printer.Address().Text();
    EXPECT_EQ(Failure(printer.Address(), Bytes(10), quick),
              "The network printer at " + address + " refused the connection.");
  }
  {
    TStandInPrinter printer(TBehaviour::NeverRead);
    printer.Serve();
    const std::string data = Bytes(64 * 1024 * 1024);
    const std::string message = Failure(printer.Address(), data, quick);
    EXPECT_EQ(message.rfind("The network printer at " + printer.Address().Text() + " took no more data for 1 second; ",
                            0),
              0u)
        << message;
    EXPECT_NE(message.find(" of 67108864 bytes were sent."), std::string::npos) << message;
  }
  {
    TStandInPrinter printer(TBehaviour::CloseAfterSome);
    printer.Serve();
    const std::string message = Failure(printer.Address(), Bytes(64 * 1024 * 1024), quick);
    EXPECT_EQ(message.rfind("The network printer at " + printer.Address().Text() + " closed the connection ", 0), 0u)
        << message;
  }
  EXPECT_EQ(Failure({"no-such-printer.invalid", 9100}, Bytes(10), quick),
            "The network printer at no-such-printer.invalid:9100 cannot be found: there is no host named "
            "\"no-such-printer.invalid\".");
}

TEST(NetworkPrint, APrinterThatNeverAnswersTheConnectionIsGivenUpInTime) {
  // A listener whose queue is full drops further connection requests unanswered.
  TStandInPrinter printer(TBehaviour::ReadAll, 0);
  SOCKET fill[4];
  for (SOCKET& s : fill) {
    s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(printer.Address().port);
    connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  EXPECT_EQ(Failure(printer.Address(), Bytes(10), {700, 1000, 1000}),
            "The network printer at " + printer.Address().Text() + " did not answer within 1 second.");
  for (SOCKET s : fill) closesocket(s);
}

// The connection is then reset rather than closed (a hard close on Windows), so the printer does
// not take the bytes it has for a whole job; Wine closes it normally all the same, so only the
// error is checked here.
TEST(NetworkPrint, AFileThatCannotBeReadFailsThePrintWithItsError) {
  TStandInPrinter printer(TBehaviour::ReadAll);
  printer.Serve();
  size_t calls = 0;
  TPieceReader failing = [&](char* buffer, size_t capacity) {
    if (++calls == 3) throw std::runtime_error("Stream read error");
    std::fill(buffer, buffer + capacity, 'x');
    return capacity;
  };
  try {
    SendToNetworkPrinter(printer.Address(), 1024 * 1024, failing);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  EXPECT_LE(printer.Received().size(), 2u * 256 * 1024) << "nothing after the error";
}

}  // namespace
}  // namespace vantrelo
