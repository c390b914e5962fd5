// The one print loop: pieces in order, the job ended only when whole, aborted on every failure
// and on a cancel, and each failure told apart (the file's, the printer's, a cancel).
#include "printing/print_pump.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vantrelo {
namespace {

// A file of `size` bytes, each its offset's low byte; optionally failing at one piece.
class TFakeSource final : public TPrintSource {
 public:
  explicit TFakeSource(std::uint64_t size) : size_(size) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadPiece(unsigned char* buffer, std::size_t capacity) override {
    if (failAt && pieces == *failAt) throw std::runtime_error("Stream read error");
    ++pieces;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, size_ - read_));
    for (std::size_t i = 0; i < n; ++i) buffer[i] = static_cast<unsigned char>(read_ + i);
    read_ += n;
    return n;
  }
  void Close() override { closed = true; }

  std::optional<int> failAt;
  int pieces = 0;
  bool closed = false;

 private:
  std::uint64_t size_;
  std::uint64_t read_ = 0;
};

class TFakeSink final : public TPrintSink {
 public:
  void Write(const unsigned char* data, std::size_t count) override {
    if (onWrite) onWrite(writes.size());
    if (failAt && static_cast<int>(writes.size()) == *failAt) throw std::runtime_error("closed the connection");
    writes.push_back(count);
    bytes.append(reinterpret_cast<const char*>(data), count);
  }
  void End() override {
    if (failEnd) throw std::runtime_error("The spooler did not take the document");
    ended = true;
  }
  void Abort() noexcept override { aborted = true; }

  std::vector<std::size_t> writes;
  std::string bytes;
  std::optional<int> failAt;
  bool failEnd = false;
  bool ended = false, aborted = false;
  std::function<void(std::size_t)> onWrite;
};

std::string Expected(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(static_cast<unsigned char>(i));
  return s;
}

constexpr std::size_t kPiece = kPrintPieceSize;

TEST(PrintPump, EveryPieceGoesInOrderAndTheJobIsEndedOnce) {
  for (std::size_t size : {std::size_t{1}, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 5}) {
    SCOPED_TRACE(size);
    TFakeSource source(size);
    TFakeSink sink;
    TPrintProgress progress;
    PumpPrint(source, sink, {nullptr, &progress});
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
    std::function<void(TFakeSource&, TFakeSink&, TCancelToken&)> fault;
    std::string message;
    TPrintFailure failure;
    std::uint64_t sent;
  } cases[] = {
      {"the file cannot be read", [](TFakeSource& s, TFakeSink&, TCancelToken&) { s.failAt = 1; },
       "Stream read error", TPrintFailure::File, kPiece},
      {"the printer stops taking bytes", [](TFakeSource&, TFakeSink& k, TCancelToken&) { k.failAt = 2; },
       "closed the connection", TPrintFailure::Printer, 2 * kPiece},
      {"the printer does not take the job", [](TFakeSource&, TFakeSink& k, TCancelToken&) { k.failEnd = true; },
       "The spooler did not take the document", TPrintFailure::Printer, 3 * kPiece},
      {"cancelled before the first piece", [](TFakeSource&, TFakeSink&, TCancelToken& c) { c.Request(); },
       "The print was cancelled.", TPrintFailure::Cancelled, 0},
      {"cancelled between pieces",
       [](TFakeSource&, TFakeSink& k, TCancelToken& c) {
         k.onWrite = [&c](std::size_t n) {
           if (n == 1) c.Request();
         };
       },
       "The print was cancelled.", TPrintFailure::Cancelled, 2 * kPiece},
      {"cancelled while the last piece goes",
       [](TFakeSource&, TFakeSink& k, TCancelToken& c) {
         k.onWrite = [&c](std::size_t n) {
           if (n == 2) c.Request();
         };
       },
       "The print was cancelled.", TPrintFailure::Cancelled, 3 * kPiece},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeSource source(3 * kPiece);
    TFakeSink sink;
    TCancelToken cancel;
    TPrintProgress progress;
    c.fault(source, sink, cancel);
    std::string raised;
    try {
      PumpPrint(source, sink, {&cancel, &progress});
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
