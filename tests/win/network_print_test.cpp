// Raw jobs to a network printer over real sockets on the loopback: a stand-in in the test is the
// printer, records what it read, and misbehaves as printers in shops do.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/cancel.h"
#include "fake_print_source.h"
#include "printing/network_sink.h"

namespace vantrelo {
namespace {

// What the stand-in does with the connection it accepts. Each behaviour runs on the stand-in's
// thread and returns when it is done with the connection (which is then closed, unless the
// behaviour closed or reset it itself and set it to INVALID_SOCKET).
class TStandInPrinter;
using TBehaviour = std::function<void(TStandInPrinter& printer, SOCKET& connection)>;

class TStandInPrinter {
 public:
  // Listens on the loopback (IPv4, or IPv6 with `ipv6`); the receive buffer is small, so that
  // what the stand-in does not read stays with the sender.
  explicit TStandInPrinter(TBehaviour behaviour = {}, bool ipv6 = false, int backlog = SOMAXCONN)
      : behaviour_(std::move(behaviour)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
    int small = 4096;
    setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&small), sizeof small);
    sockaddr_storage a{};
    int length = 0;
    if (ipv6) {
      auto& a6 = reinterpret_cast<sockaddr_in6&>(a);
      a6.sin6_family = AF_INET6;
      a6.sin6_addr = in6addr_loopback;
      length = sizeof a6;
    } else {
      auto& a4 = reinterpret_cast<sockaddr_in&>(a);
      a4.sin_family = AF_INET;
      a4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      length = sizeof a4;
    }
    bind(listener_, reinterpret_cast<sockaddr*>(&a), length);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(reinterpret_cast<sockaddr_in&>(a).sin_port);  // the same place in both
    host_ = ipv6 ? "::1" : "127.0.0.1";
    listen(listener_, backlog);
    if (behaviour_) thread_ = std::thread([this] { Serve(); });
  }
  ~TStandInPrinter() {
    stop_.Request();
    closesocket(listener_);
    if (thread_.joinable()) thread_.join();
    for (SOCKET s : fill_) closesocket(s);
    WSACleanup();
  }

  // Fills the listener's queue, so that it leaves further connection requests unanswered.
  void FillBacklog() {
    for (SOCKET& s : fill_) {
      s = socket(host_ == "::1" ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP);
      u_long nonBlocking = 1;
      ioctlsocket(s, FIONBIO, &nonBlocking);
      const std::wstring port = std::to_wstring(port_);
      ADDRINFOW hints{}, *found = nullptr;
      hints.ai_flags = AI_NUMERICHOST;
      hints.ai_socktype = SOCK_STREAM;
      GetAddrInfoW(host_ == "::1" ? L"::1" : L"127.0.0.1", port.c_str(), &hints, &found);
      connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen));
      FreeAddrInfoW(found);
    }
  }
  // A port where nothing listens (this one, once closed).
  void StopListening() { closesocket(std::exchange(listener_, INVALID_SOCKET)); }

  TPrinterAddress Address() const { return {host_, port_}; }
  // What it read, once it is done with the connection.
  const std::string& Received() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }
  bool SawEnd() {
    Received();
    return sawEnd_;
  }
  // Ends a behaviour that waits for the test (one that never reads, one that keeps the
  // connection open).
  void Stop() { stop_.Request(); }
  const TCancelToken& Stopped() const { return stop_; }
  bool Accepted() const { return accepted_; }

  // Reads up to `limit` bytes (everything until the sender's end when 0); false at its end.
  bool Read(SOCKET c, std::size_t limit = 0) {
    char buf[65536];
    for (std::size_t got = 0; limit == 0 || got < limit;) {
      const int want = static_cast<int>(limit == 0 ? sizeof buf : std::min(sizeof buf, limit - got));
      const int n = recv(c, buf, want, 0);
      if (n <= 0) {
        sawEnd_ = n == 0;  // the sender closed its side
        return false;
      }
      received_.append(buf, static_cast<size_t>(n));
      got += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  void Serve() {
    SOCKET c = accept(listener_, nullptr, nullptr);
    if (c == INVALID_SOCKET) return;
    accepted_ = true;
    behaviour_(*this, c);
    if (c != INVALID_SOCKET) closesocket(c);
  }

  TBehaviour behaviour_;
  SOCKET listener_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  std::string host_;
  std::thread thread_;
  TCancelToken stop_;
  std::string received_;
  bool sawEnd_ = false;
  std::atomic<bool> accepted_{false};
  SOCKET fill_[4] = {INVALID_SOCKET, INVALID_SOCKET, INVALID_SOCKET, INVALID_SOCKET};
};

// ---- behaviours ----

void ReadAll(TStandInPrinter& p, SOCKET& c) { p.Read(c); }

// Reads `n` bytes, then resets the connection.
TBehaviour ResetAfter(std::size_t n) {
  return [n](TStandInPrinter& p, SOCKET& c) {
    p.Read(c, n);
    linger abort{1, 0};
    setsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
    closesocket(std::exchange(c, INVALID_SOCKET));
  };
}

// Reads `n` bytes, then closes the connection with the rest unread.
TBehaviour CloseAfter(std::size_t n) {
  return [n](TStandInPrinter& p, SOCKET& c) { p.Read(c, n); };
}

void CloseAtOnce(TStandInPrinter&, SOCKET&) {}

void NeverRead(TStandInPrinter& p, SOCKET&) { p.Stopped().WaitFor(std::chrono::minutes(5)); }

// Reads every byte, then keeps the connection open until the test ends, as label printers do.
void ReadAllAndKeepOpen(TStandInPrinter& p, SOCKET& c) {
  p.Read(c);
  p.Stopped().WaitFor(std::chrono::minutes(5));
}

// Reads `rate` bytes a second, in tenths, to the end.
TBehaviour ReadSlowly(std::size_t rate) {
  return [rate](TStandInPrinter& p, SOCKET& c) {
    while (p.Read(c, rate / 10)) p.Stopped().WaitFor(std::chrono::milliseconds(100));
  };
}

// Sends as many bytes back as it reads, from the same thread (a printer that reports its status
// while it prints): it reads on only once the sender has taken what it sent.
void TalkBack(TStandInPrinter& p, SOCKET& c) {
  const std::string status(4096, 'S');
  while (p.Read(c, status.size()))
    if (send(c, status.data(), static_cast<int>(status.size()), 0) <= 0) break;
}

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131) ^ (i >> 9));
  return s;
}

// Prints `source` to the printer at `address` through the network sink and the print loop.
void PrintTo(const TPrinterAddress& address, TPrintSource& source, const TPrintControl& control,
             const TNetworkOptions& options = {}) {
  PumpPrint(
      source, [&] { return std::make_unique<TNetworkSink>(address, source.Size(), control, options); }, control);
}

// The message a print of `data` fails with, or "" when it succeeds.
std::string Failure(const TPrinterAddress& address, const std::string& data, const TNetworkOptions& options = {},
                    TPrintProgress* progress = nullptr) {
  try {
    TFakePrintSource source(data);
    PrintTo(address, source, {nullptr, progress}, options);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

TNetworkOptions Quick() {
  TNetworkOptions o;
  o.timeouts = {3000, 2000, 2000, 300};
  return o;
}

// A quick end for a printer that keeps its connection open, and room for a busy machine's slow
// looks at the TCP table before that.
TNetworkOptions QuickClose() {
  TNetworkOptions o;
  o.timeouts = {3000, 20000, 2000, 300};
  return o;
}

TEST(NetworkPrint, ThePrinterGetsExactlyTheBytesAndThenTheEnd) {
  for (size_t size : {size_t{1}, size_t{256 * 1024 - 1}, size_t{256 * 1024}, size_t{256 * 1024 + 1},
                      size_t{3 * 1024 * 1024 + 7}}) {
    SCOPED_TRACE(size);
    TStandInPrinter printer(ReadAll);
    const std::string data = Bytes(size);
    TPrintProgress progress;
    EXPECT_EQ(Failure(printer.Address(), data, {}, &progress), "");
    EXPECT_TRUE(printer.Received() == data) << printer.Received().size() << " bytes received";
    EXPECT_TRUE(printer.SawEnd());
    EXPECT_EQ(progress.sent.load(), size) << "the progress counts what the printer took";
    EXPECT_EQ(progress.total.load(), size);
  }
}

// How a print to a misbehaving printer ends: every case at once, each with its own stand-in (the
// slow readers alone take 40 and 50 seconds).
TEST(NetworkPrint, APrintSucceedsOnlyWhenThePrinterHasEveryByte) {
  struct TCase {
    const char* what;
    TBehaviour behaviour;
    std::size_t size;
    TNetworkOptions options;
    // "" for success, else the start of the message after "The network printer at <address> ".
    const char* failure;
    bool ipv6 = false;
    bool fullBacklog = false;
    bool silentFirst = false;  // a silent IPv6 address comes first, the printer second
    bool readsAll = false;     // the printer reads every byte before it fails the job
  };
  TNetworkOptions real;  // the bounds a print has
  std::vector<TCase> cases = {
      {"reset after part of a small job", ResetAfter(40), 1024, Quick(), "(reset|closed) the connection"},
      {"reset after taking part of a large job", ResetAfter(100000), 8 << 20, Quick(),
       "(reset|closed) the connection"},
      {"closed with data unread", CloseAfter(40), 1024, Quick(), "(reset|closed) the connection"},
      {"accepts and closes at once", CloseAtOnce, 1024, Quick(), "(reset|closed) the connection"},
      {"never reads", NeverRead, 8 << 20, Quick(), "took no more data for 2 seconds"},
      {"full backlog", {}, 1024, Quick(), "did not answer within 3 seconds", false, true},
      {"reads every byte and keeps the connection open", ReadAllAndKeepOpen, 300000, QuickClose(), ""},
      {"reads 16 KiB a second for 40 seconds", ReadSlowly(16 * 1024), 640 * 1024, real, ""},
      {"sends a status back for every piece, from one thread", TalkBack, 8 << 20, real, ""},
      {"a silent address comes first", ReadAll, 100000, real, "", false, false, true},
      // What the system cannot count (Wine) the last buffer's worth of a job hides: small enough
      // for a printer this slow to take it well within the stall bound.
      {"reads 1 KB a second", ReadSlowly(1024), 48 * 1024, real, ""},
      // It took every byte: the message may not say it did not (the job may not have printed).
      {"reads every byte and then resets", ResetAfter(1024), 1024, Quick(),
       "(took all 1024 bytes and then reset|reset) the connection", false, false, false, true},
  };
  struct TResult {
    std::string message;
    std::string address;
    std::uint64_t progress = 0;
  };
  std::vector<TResult> results(cases.size());
  std::vector<std::unique_ptr<TStandInPrinter>> printers, silent;
  std::vector<std::string> data;
  for (TCase& c : cases) {
    printers.push_back(std::make_unique<TStandInPrinter>(c.behaviour, c.ipv6, c.fullBacklog ? 0 : SOMAXCONN));
    if (c.fullBacklog) printers.back()->FillBacklog();
    silent.push_back(nullptr);
    if (c.silentFirst) {
      silent.back() = std::make_unique<TStandInPrinter>(TBehaviour{}, true, 0);
      silent.back()->FillBacklog();
      const TPrinterAddress first = silent.back()->Address(), second = printers.back()->Address();
      c.options.lookUp = [first, second](const TPrinterAddress&) { return std::vector<TPrinterAddress>{first, second}; };
    }
    data.push_back(Bytes(c.size));
  }
  std::vector<std::jthread> running;
  for (size_t i = 0; i < cases.size(); ++i)
    running.emplace_back([&, i] {
      TPrintProgress progress;
      results[i].address = printers[i]->Address().Text();
      results[i].message = Failure(printers[i]->Address(), data[i], cases[i].options, &progress);
      results[i].progress = progress.sent.load();
      printers[i]->Stop();
    });
  for (std::jthread& t : running) t.join();

  const std::regex taken("it took (at least )?([0-9]+) of ([0-9]+) bytes\\.|it may not have taken all ([0-9]+) bytes\\.");
  for (size_t i = 0; i < cases.size(); ++i) {
    const TCase& c = cases[i];
    const TResult& r = results[i];
    SCOPED_TRACE(c.what);
    const std::string& received = printers[i]->Received();
    if (!*c.failure) {
      EXPECT_EQ(r.message, "");
      EXPECT_TRUE(received == data[i]) << received.size() << " of " << data[i].size() << " bytes received";
      EXPECT_EQ(r.progress, c.size);
      continue;
    }
    const std::string start = "The network printer at " + r.address + " ";
    ASSERT_EQ(r.message.rfind(start, 0), 0u) << r.message;
    EXPECT_TRUE(std::regex_search(r.message.substr(start.size()), std::regex(std::string("^") + c.failure)))
        << r.message;
    if (c.readsAll) {
      EXPECT_TRUE(received == data[i]);
      EXPECT_EQ(r.message.find("did not take"), std::string::npos) << r.message;
      continue;
    }
    EXPECT_LT(received.size(), c.size);
    if (c.fullBacklog) continue;  // nothing was sent: the message has no count
    // The bytes the message says the printer took: exact, or a lower bound where the system does
    // not count acknowledgements; never more than the printer could hold (what it read, and its
    // small receive buffer).
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.message, m, taken)) << r.message;
    const std::uint64_t stated = m[2].matched ? std::stoull(m[2]) : 0;
    const std::uint64_t of = m[3].matched ? std::stoull(m[3]) : std::stoull(m[4]);
    EXPECT_EQ(of, c.size) << r.message;
    EXPECT_LE(stated, received.size() + 256 * 1024) << r.message;
    EXPECT_LT(stated, c.size) << r.message;
    EXPECT_EQ(r.progress, stated) << "the progress and the message agree";
  }
}

TEST(NetworkPrint, ARefusedConnectionOrAnUnknownHostNamesTheAddress) {
  TStandInPrinter printer;
  printer.StopListening();
  EXPECT_EQ(Failure(printer.Address(), Bytes(10), Quick()),
            "The network printer at " + printer.Address().Text() + " refused the connection.");
  EXPECT_EQ(Failure({"no-such-printer.invalid", 9100}, Bytes(10), Quick()),
            "The network printer at no-such-printer.invalid:9100 cannot be found: there is no host named "
            "\"no-such-printer.invalid\".");
}

// Prints on many threads at once, each looking its host up on a thread of its own, while the
// test makes threads too: every thread runs its own work, once (a look-up's thread once took
// over the next thread made, which then ran twice and was freed under itself). The host is a
// name: a numeric address is used as it is, with no look-up.
TEST(NetworkPrint, LookUpsOnThreadsOfTheirOwnNeverTakeOverAnotherThread) {
  TStandInPrinter closed;
  closed.StopListening();  // refused at once: the look-up is most of each print
  const TPrinterAddress byName{"localhost", closed.Address().port};
  constexpr int kThreads = 400;
  std::vector<std::atomic<int>> runs(kThreads);
  std::vector<std::string> results(kThreads);
  for (int round = 0; round < kThreads; round += 8) {
    std::vector<std::jthread> threads;
    for (int k = round; k < round + 8; ++k)
      threads.emplace_back([&, k] {
        runs[k].fetch_add(1);
        results[k] = Failure(byName, "x", Quick());
      });
  }
  for (int k = 0; k < kThreads; ++k) {
    EXPECT_EQ(runs[k].load(), 1) << "thread " << k;
    EXPECT_NE(results[k].find("refused"), std::string::npos) << "thread " << k << ": " << results[k];
  }
}

// A refused first address gives way to the next at once, without its head start.
TEST(NetworkPrint, EveryAddressOfAHostGetsItsChance) {
  TStandInPrinter refusing, printer(ReadAll);
  refusing.StopListening();
  TNetworkOptions options = Quick();
  options.timeouts.headStartMs = 60000;  // longer than the connect bound: only a failure moves on
  const TPrinterAddress first = refusing.Address(), second = printer.Address();
  options.lookUp = [&](const TPrinterAddress&) { return std::vector<TPrinterAddress>{first, second}; };
  const std::string data = Bytes(5000);
  EXPECT_EQ(Failure({"printer.test", 9100}, data, options), "");
  EXPECT_TRUE(printer.Received() == data);
}

TEST(NetworkPrint, ACancelStopsAPrintThatWaitsForThePrinter) {
  TStandInPrinter printer(NeverRead);
  TCancelToken cancel;
  std::jthread canceller([&] {
    for (int waited = 0; waited < 3000 && !printer.Accepted(); ++waited) Sleep(10);
    cancel.Request();
  });
  const std::string data = Bytes(8 << 20);
  try {
    TFakePrintSource source(data);
    PrintTo(printer.Address(), source, {&cancel, nullptr});
    ADD_FAILURE() << "no error";
  } catch (const EPrintCancelled&) {
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  canceller.join();
  printer.Stop();
}

// The connection is then reset rather than closed (a hard close on Windows), so the printer does
// not take the bytes it has for a whole job; Wine closes it normally all the same, so only the
// error is checked here.
TEST(NetworkPrint, AFileThatCannotBeReadFailsThePrintWithTheAddress) {
  TStandInPrinter printer(ReadAll);
  TFakePrintSource failing(std::string(1024 * 1024, 'x'));
  failing.failAt = 2;
  TPrintProgress progress;
  try {
    PrintTo(printer.Address(), failing, {nullptr, &progress});
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    const std::string start = "The file could not be read to its end (Stream read error), so the job to the network "
                              "printer at " + printer.Address().Text() + " was reset; it ";
    EXPECT_EQ(std::string(e.what()).rfind(start, 0), 0u) << e.what();
  }
  EXPECT_EQ(progress.failure.load(), TPrintFailure::File);
  EXPECT_LE(printer.Received().size(), 2u * 256 * 1024) << "nothing after the error";
}

}  // namespace
}  // namespace vantrelo
