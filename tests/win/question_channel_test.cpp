// An installed printer asked at the address of its port, over real sockets on the loopback: a new
// connection for each question, each carrying nothing but status questions, and a printer that
// cannot be reached is one that does not answer. A stand-in in the test answers as a ZPL printer.
#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "printing/zpl_confirm_win32.h"
#include "printing/zpl_conversation.h"
#include "scripted_zpl_printer.h"

namespace vantrelo {
namespace {

using namespace std::chrono_literals;

// Accepts connections one after another and answers each ~HS with the next host status of its
// list (the last one repeats) and each ~HQES with no error; records what each connection carried.
class TAnsweringPrinter {
 public:
  explicit TAnsweringPrinter(std::vector<THostFacts> answers) : answers_(std::move(answers)) {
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
    listen(listener_, SOMAXCONN);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TAnsweringPrinter() {
    closesocket(listener_);
    thread_.join();
    WSACleanup();
  }
  TPrinterAddress Address() const { return {"127.0.0.1", port_}; }
  std::vector<std::string> Carried() {
    std::lock_guard<std::mutex> lock(mutex_);
    return carried_;
  }

 private:
  void Serve() {
    for (;;) {
      SOCKET c = accept(listener_, nullptr, nullptr);
      if (c == INVALID_SOCKET) return;
      std::string got;
      char buffer[256];
      for (int n; (n = recv(c, buffer, sizeof buffer, 0)) > 0;) {
        got.append(buffer, static_cast<std::size_t>(n));
        // Answers each whole question once, in order.
        for (std::size_t at; (at = got.find('~', answered_)) != std::string::npos;) {
          const std::string rest = got.substr(at);
          if (rest.starts_with("~HQES")) {
            Send(c, ExtendedAnswerOf(0));
            answered_ = at + 5;
          } else if (rest.starts_with("~HS")) {
            Send(c, HostAnswerOf(answers_[std::min(next_++, answers_.size() - 1)]));
            answered_ = at + 3;
          } else if (std::string("~HQES").starts_with(rest)) {
            break;  // the rest of the question is still to come
          } else {
            answered_ = at + 1;
          }
        }
      }
      closesocket(c);
      std::lock_guard<std::mutex> lock(mutex_);
      carried_.push_back(got);
      answered_ = 0;
    }
  }
  static void Send(SOCKET c, const std::string& bytes) { send(c, bytes.data(), static_cast<int>(bytes.size()), 0); }

  std::vector<THostFacts> answers_;
  std::size_t next_ = 0, answered_ = 0;
  SOCKET listener_ = INVALID_SOCKET;
  std::uint16_t port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> carried_;
};

struct TAsk {
  TConfirmRequest request;
  TCancelToken cancel;
  TPrintControl control{&cancel, nullptr, &request};
  TAsk() {
    request.time = 10s;
    request.timings.faultPoll = 100ms;
    request.timings.spoolerPoll = 50ms;
  }
};

TEST(QuestionChannel, AnInstalledPrinterIsAskedOnANewConnectionForEachQuestion) {
  TAnsweringPrinter printer({THostFacts{1}, THostFacts{0, false, 1}, THostFacts{}});
  TAsk ask;
  TConfirmWait wait(ask.request, ask.control);
  AwaitPrintedAt([&] { return OpenQuestionChannel(printer.Address(), ask.control); }, wait);
  // The stand-in records a connection once it has seen it closed.
  for (int i = 0; i < 100 && printer.Carried().size() < 3; ++i) Sleep(50);
  EXPECT_EQ(printer.Carried(), (std::vector<std::string>{"~HS", "~HS", "~HS"}));
}

TEST(QuestionChannel, BeforeTheJobAFaultIsWaitedOutOnOneConnection) {
  TAnsweringPrinter printer({THostFacts{0, false, 0, true}, THostFacts{}});
  TAsk ask;
  TConfirmWait wait(ask.request, ask.control);
  AwaitReadyPrinterAt([&] { return OpenQuestionChannel(printer.Address(), ask.control); }, wait);
  // One connection, closed before the spooler sends the job: a printer may take one at a time.
  for (int i = 0; i < 100 && printer.Carried().empty(); ++i) Sleep(50);
  EXPECT_EQ(printer.Carried(), (std::vector<std::string>{"~HS~HQES~HS~HQES"}));
}

TEST(QuestionChannel, APrinterThatCannotBeReachedDoesNotAnswer) {
  TPrinterAddress nowhere;
  {
    TAnsweringPrinter closed({});
    nowhere = closed.Address();
  }  // nothing listens there any more
  TAsk ask;
  ask.request.time = 1s;
  TConfirmWait wait(ask.request, ask.control);
  try {
    AwaitPrintedAt([&] { return OpenQuestionChannel(nowhere, ask.control); }, wait);
    FAIL() << "confirmed";
  } catch (const ENotConfirmed& e) {
    EXPECT_STREQ(e.what(), "the printer has the job but does not answer whether it printed it. Do not send it again.");
  }
}

}  // namespace
}  // namespace vantrelo
