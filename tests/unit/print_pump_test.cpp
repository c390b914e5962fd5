// The one print loop: pieces in order, the job ended only when whole, aborted on every failure
// and on a cancel, and each failure told apart (a printer never reached, the file's, the
// printer's, a cancel).
#include "printing/print_pump.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fake_print_source.h"

namespace vantrelo {
namespace {

// What the sink of a job saw; the sink itself belongs to the loop.
struct TSinkLog {
  std::vector<std::size_t> writes;
  std::string bytes;
  std::optional<int> failAt;  // this write (from 0) fails
  bool failEnd = false;
  bool unconfirmed = false;  // the end raises ENotConfirmed: the printer has the job
  bool ended = false, aborted = false;
  std::function<void(std::size_t)> onWrite;
};

// A sink that takes what it is given, tells the control what it took, and fails where asked.
class TFakeSink final : public TPrintSink {
 public:
  TFakeSink(TSinkLog& log, const TPrintControl& control) : log_(log), control_(control) {}
  void Write(const unsigned char* data, std::size_t count) override {
    if (log_.onWrite) log_.onWrite(log_.writes.size());
    if (log_.failAt && static_cast<int>(log_.writes.size()) == *log_.failAt)
      throw std::runtime_error("closed the connection");
    log_.writes.push_back(count);
    log_.bytes.append(reinterpret_cast<const char*>(data), count);
    control_.Took(log_.bytes.size());
  }
  void End() override {
    if (log_.failEnd) throw std::runtime_error("The spooler did not take the document");
    if (log_.unconfirmed) throw ENotConfirmed("the printer has the job and reports: paper out.");
    log_.ended = true;
  }
  void Abort() noexcept override { log_.aborted = true; }
  std::string ReadFailure(const std::string& readError) const override { return "reset after: " + readError; }

 private:
  TSinkLog& log_;
  TPrintControl control_;
};

std::string Expected(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(static_cast<unsigned char>(i));
  return s;
}

// The print of `source` through a fake sink that logs into `log`.
void Pump(TPrintSource& source, TSinkLog& log, const TPrintControl& control) {
  PumpPrint(source, [&] { return std::make_unique<TFakeSink>(log, control); }, control);
}

constexpr std::size_t kPiece = kPrintPieceSize;

TEST(PrintPump, EveryPieceGoesInOrderAndTheJobIsEndedOnce) {
  for (std::size_t size : {std::size_t{1}, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 5}) {
    SCOPED_TRACE(size);
    TFakePrintSource source(Expected(size));
    TSinkLog sink;
    TPrintProgress progress;
    Pump(source, sink, {nullptr, &progress});
    EXPECT_TRUE(sink.bytes == Expected(size));
    EXPECT_EQ(sink.writes.size(), (size + kPiece - 1) / kPiece);
    EXPECT_TRUE(sink.ended);
    EXPECT_FALSE(sink.aborted);
    EXPECT_TRUE(source.closed);
    EXPECT_EQ(progress.total.load(), size);
    EXPECT_EQ(progress.sent.load(), size);
    EXPECT_EQ(progress.failure.load(), TPrintFailure::None);
  }
}

TEST(PrintPump, AnyFailureAbortsTheJobAndSaysWhoseItWas) {
  const struct {
    const char* what;
    std::function<void(TFakePrintSource&, TSinkLog&, TCancelToken&)> fault;
    std::string message;
    TPrintFailure failure;
    std::uint64_t sent;
  } cases[] = {
      {"the file cannot be read", [](TFakePrintSource& s, TSinkLog&, TCancelToken&) { s.failAt = 1; },
       "reset after: Stream read error", TPrintFailure::File, kPiece},
      {"the printer stops taking bytes", [](TFakePrintSource&, TSinkLog& k, TCancelToken&) { k.failAt = 2; },
       "closed the connection", TPrintFailure::Printer, 2 * kPiece},
      {"the printer does not take the job", [](TFakePrintSource&, TSinkLog& k, TCancelToken&) { k.failEnd = true; },
       "The spooler did not take the document", TPrintFailure::Printer, 3 * kPiece},
      {"cancelled between pieces",
       [](TFakePrintSource&, TSinkLog& k, TCancelToken& c) {
         k.onWrite = [&c](std::size_t n) {
           if (n == 1) c.Request();
         };
       },
       "The print was cancelled.", TPrintFailure::Cancelled, 2 * kPiece},
      {"cancelled while the last piece goes",
       [](TFakePrintSource&, TSinkLog& k, TCancelToken& c) {
         k.onWrite = [&c](std::size_t n) {
           if (n == 2) c.Request();
         };
       },
       "The print was cancelled.", TPrintFailure::Cancelled, 3 * kPiece},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFakePrintSource source(Expected(3 * kPiece));
    TSinkLog sink;
    TCancelToken cancel;
    TPrintProgress progress;
    c.fault(source, sink, cancel);
    std::string raised;
    try {
      Pump(source, sink, {&cancel, &progress});
    } catch (const std::exception& e) {
      raised = e.what();
    }
    EXPECT_EQ(raised, c.message);
    EXPECT_TRUE(sink.aborted);
    EXPECT_FALSE(sink.ended);
    EXPECT_EQ(progress.failure.load(), c.failure);
    EXPECT_EQ(progress.sent.load(), c.sent);
  }
}

// The printer has every byte and has not confirmed the job: aborting it now would not take it back
// from the printer, and could cut a job still in its buffer.
TEST(PrintPump, AJobThePrinterHasButDidNotConfirmIsNotAborted) {
  TFakePrintSource source(Expected(kPiece + 1));
  TSinkLog sink;
  sink.unconfirmed = true;
  TPrintProgress progress;
  EXPECT_THROW(Pump(source, sink, {nullptr, &progress}), ENotConfirmed);
  EXPECT_FALSE(sink.aborted);
  EXPECT_EQ(progress.failure.load(), TPrintFailure::Unconfirmed);
  EXPECT_EQ(progress.sent.load(), kPiece + 1);
}

TEST(PrintPump, ASinkThatCannotBeOpenedIsAPrinterNeverReached) {
  for (const bool cancelFirst : {false, true}) {
    SCOPED_TRACE(cancelFirst);
    TFakePrintSource source(Expected(10));
    TCancelToken cancel;
    if (cancelFirst) cancel.Request();
    TPrintProgress progress;
    int opened = 0;
    std::string raised;
    try {
      PumpPrint(
          source,
          [&]() -> std::unique_ptr<TPrintSink> {
            ++opened;
            throw std::runtime_error("refused");
          },
          {&cancel, &progress});
    } catch (const std::exception& e) {
      raised = e.what();
    }
    EXPECT_EQ(opened, cancelFirst ? 0 : 1) << "a cancelled print reaches no printer";
    EXPECT_EQ(raised, cancelFirst ? "The print was cancelled." : "refused");
    EXPECT_EQ(progress.failure.load(), cancelFirst ? TPrintFailure::Cancelled : TPrintFailure::Unreached);
    EXPECT_EQ(progress.total.load(), 10u);
    EXPECT_EQ(source.pieces, 0);
  }
}

TEST(CancelToken, AWaitEndsWhenTheRequestComesFromAnotherThread) {
  TCancelToken cancel;
  EXPECT_FALSE(cancel.WaitFor(std::chrono::milliseconds(1)));
  std::thread asker([&cancel] { cancel.Request(); });
  EXPECT_TRUE(cancel.WaitFor(std::chrono::minutes(5)));
  asker.join();
  EXPECT_TRUE(cancel.Requested());
}

}  // namespace
}  // namespace vantrelo
