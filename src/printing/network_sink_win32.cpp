#include "printing/network_sink.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "printing/network_connect_win32.h"
#include "printing/network_delivery.h"
#include "printing/network_messages.h"
#include "printing/tcp_watch_win32.h"

namespace vantrelo {
namespace {

// Where the system cannot count unacknowledged bytes, the send buffer is kept this small (and no
// send offers more): what the printer has not taken is then never far behind what was handed over,
// and a printer that reads 16 KiB a second empties it in seconds. (Under Wine on the loopback a
// 100 MB print takes about twice as long as with the system's own buffer; a printer on a network
// takes far less than such a buffer lets through.)
constexpr int kSmallSendBuffer = 64 * 1024;

// Where the system cannot count unacknowledged bytes, the last bytes of a job go through a send
// buffer this small: what a printer has not taken of them is invisible, so it must be little enough
// for a printer that reads 1 KB a second to take it well within the stall bound (a send buffer of
// the size above would hide two minutes of such a printer's reading).
constexpr int kTailSendBuffer = 8 * 1024;

// The first look at the connection after the job's end comes this much later, and each further one
// twice as late, up to a slice: a printer on the loopback or a near network acknowledges the end
// within a millisecond or two; one far away is not looked at in vain often.
constexpr unsigned long kFirstLookPauseMs = 2;

// At most this much of what the printer sends back is read at a time.
constexpr int kDrainLimit = 1024 * 1024;

ULONGLONG Now() { return GetTickCount64(); }

}  // namespace

// At most this much of what the printer sends back is kept for a conversation between two reads of
// it (a status answer is a few hundred bytes; the reader refuses far less than this).
constexpr std::size_t kKeepLimit = 64 * 1024;

struct TNetworkSink::TConnection final : TPrinterChannel {
  TPrinterAddress address;
  TNetworkTimeouts timeouts;
  TPrintControl control;
  TSocket socket;
  std::unique_ptr<TTcpWatch> watch;
  bool peerClosed = false;
  int chunk = INT_MAX;  // the most one send offers
  bool tail = false;    // the send buffer has been made small for the job's last bytes
  std::unique_ptr<TDelivery> delivery;
  TJobConversation* conversation = nullptr;
  std::string received;  // what the printer sent back, kept for the conversation

  [[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

  void Publish() { control.Took(delivery->Taken()); }

  // Reads what the system says of the connection.
  void Observe(bool closing) {
    const TTcpReading reading = watch->Look(delivery->HandedCount(), closing, peerClosed);
    delivery->Read(reading, Now());
    Publish();
    if (reading.side == TSendSide::Gone) Fail(ResetFailure(address, *delivery));
  }

  // A send, recv or shutdown failed with `error`.
  [[noreturn]] void Broken(int error) {
    switch (error) {
      case WSAECONNRESET:
      case WSAECONNABORTED:
      case WSAENETRESET:
        Fail(ResetFailure(address, *delivery));
      case WSAESHUTDOWN:
      case WSAENOTCONN:
        Fail(ClosedFailure(address, *delivery));
      default:
        Fail(NetworkFailure(address, "stopped taking data: " + SocketErrorText(error) + "; " + delivery->TakenText() + "."));
    }
  }

  // Reads and drops what the printer sent back (a status); notes its close.
  void Drain() {
    char sink[16384];
    for (int total = 0; total < kDrainLimit;) {
      const int n = recv(socket.Get(), sink, sizeof sink, 0);
      if (n > 0) {
        total += n;
        if (conversation && received.size() < kKeepLimit) received.append(sink, static_cast<std::size_t>(n));
        continue;
      }
      if (n == 0) {
        peerClosed = true;
        return;
      }
      const int error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK) return;
      Broken(error);
    }
  }

  // Waits at most `ms` (a slice) for `events` and handles what came: a reset fails the print, what
  // the printer sent is read. The socket is polled alone (see Connect). Gives the events that came.
  SHORT PollOnce(SHORT events, unsigned long ms = kSliceMs) {
    const bool closedBefore = peerClosed;
    if (peerClosed) events &= ~POLLRDNORM;
    if (events == 0) {
      control.Wait(std::chrono::milliseconds(ms));
      return 0;
    }
    WSAPOLLFD polled{socket.Get(), events, 0};
    const int ready = WSAPoll(&polled, 1, static_cast<INT>(ms));
    if (ready < 0) Broken(WSAGetLastError());
    if (ready == 0) return 0;
    if (polled.revents & (POLLERR | POLLNVAL)) {
      // Windows and Wine alike report a reset so; Wine's recv then gives 0 as for a close.
      const int error = PendingError(socket.Get());
      Broken(error != 0 ? error : WSAECONNRESET);
    }
    if (!peerClosed && (polled.revents & (POLLRDNORM | POLLHUP))) Drain();
    // The printer had closed its side: nothing more comes to read, and the poll answers at once.
    if (closedBefore && !(polled.revents & POLLWRNORM)) control.Wait(std::chrono::milliseconds(ms));
    return polled.revents;
  }

  // The printer took nothing for the stall bound.
  void CheckStall() {
    if (delivery->IdleMs(Now()) < timeouts.stallMs) return;
    Fail(peerClosed ? ClosedFailure(address, *delivery) : StallFailure(address, timeouts.stallMs, *delivery));
  }

  // Before the job's last buffer's worth is handed over, the buffer is made small (where the
  // system cannot count): the bytes it holds when the job is all handed over are what no look can
  // see being taken.
  void ShrinkForTheTail() {
    if (tail || watch->Counts() || delivery->Size() - delivery->HandedCount() > static_cast<std::uint64_t>(chunk))
      return;
    tail = true;
    int buffer = kTailSendBuffer;
    if (setsockopt(socket.Get(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer) == 0)
      chunk = std::min(chunk, buffer);
  }

  void Send(const unsigned char* data, std::size_t count) {
    ULONGLONG lastLook = Now();
    for (std::size_t off = 0; off < count;) {
      ShrinkForTheTail();
      const int offer = static_cast<int>(std::min<std::size_t>(count - off, static_cast<std::size_t>(chunk)));
      const int n = send(socket.Get(), reinterpret_cast<const char*>(data) + off, offer, 0);
      if (n > 0) {
        off += static_cast<std::size_t>(n);
        delivery->Handed(static_cast<std::uint64_t>(n), Now());
        if (watch->Counts() && Now() - lastLook >= kSliceMs) {
          Observe(false);
          lastLook = Now();
        }
        Publish();
        continue;
      }
      const int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) Broken(error);
      // Room for more comes as the printer takes bytes; what it sends back meanwhile is read.
      for (;;) {
        control.ThrowIfCancelled();
        const SHORT came = PollOnce(POLLWRNORM | POLLRDNORM);
        if (came & POLLWRNORM) break;
        Observe(false);
        lastLook = Now();
        CheckStall();
      }
    }
  }

  // The conversation's side of the connection: a question's bytes after the job's, never counted
  // as the job's.
  void Send(std::string_view bytes) override {
    while (!bytes.empty()) {
      const int n = send(socket.Get(), bytes.data(), static_cast<int>(bytes.size()), 0);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      const int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) Broken(error);
      for (;;) {
        control.ThrowIfCancelled();
        if (PollOnce(POLLWRNORM | POLLRDNORM) & POLLWRNORM) break;
        Observe(false);
        CheckStall();
      }
    }
  }

  std::string Receive(std::chrono::milliseconds time) override {
    const ULONGLONG end = Now() + static_cast<ULONGLONG>(time.count());
    while (received.empty() && !peerClosed && Now() < end) PollOnce(POLLRDNORM);
    return std::exchange(received, std::string());
  }

  bool Closed() const override { return peerClosed && received.empty(); }

  void Finish() override {
    if (shutdown(socket.Get(), SD_SEND) != 0) Broken(WSAGetLastError());
    const ULONGLONG began = Now();
    // The first look after a short pause (a printer near by has acknowledged the end by then, and
    // one that closes at once has done so), the next ones after pauses that grow to a slice, one
    // at once when the printer closes its side, and none once it has every byte.
    ULONGLONG allTakenAt = 0, nextLook = began + kFirstLookPauseMs;
    unsigned long pause = kFirstLookPauseMs;
    bool wasClosed = false;
    for (;;) {
      if (!delivery->AllTaken() && (Now() >= nextLook || peerClosed != wasClosed)) {
        Observe(true);
        nextLook = Now() + pause;
        pause = std::min(2 * pause, kSliceMs);
        wasClosed = peerClosed;
      }
      const ULONGLONG now = Now();
      if (delivery->AllTaken()) {
        if (!allTakenAt) allTakenAt = now;
        // A printer that closes its side too is done; one that keeps the connection open (as
        // label printers do) has every byte all the same, and so does one whose print is
        // cancelled now: too late to stop it.
        if (peerClosed || now - allTakenAt >= timeouts.closeMs || control.CancelAsked()) return;
      } else if (!watch->Counts() && !watch->Listed()) {
        // Nothing tells what was acknowledged (the system's table does not list the connection):
        // the printer's normal close, or its silence, is all there is to go by.
        if (peerClosed || now - began >= timeouts.closeMs) return;
        control.ThrowIfCancelled();
      } else {
        CheckStall();
        control.ThrowIfCancelled();
      }
      const ULONGLONG untilLook = delivery->AllTaken() ? kSliceMs : nextLook > now ? nextLook - now : 0;
      PollOnce(POLLRDNORM, static_cast<unsigned long>(std::min<ULONGLONG>(untilLook, kSliceMs)));
    }
  }
};


TNetworkSink::TNetworkSink(const TPrinterAddress& address, std::uint64_t size, const TPrintControl& control,
                           const TNetworkOptions& options)
    : connection_(std::make_unique<TConnection>()) {
  StartWinsock();
  TConnection& c = *connection_;
  c.address = address;
  c.timeouts = options.timeouts;
  c.control = control;
  c.socket = ConnectToPrinter(address, options, control);
  // Until the job has ended well, whatever closes the connection (an abort, a kill, a crash, the
  // end of the session) resets it: the printer must not take what it has for a whole job.
  ResetOnClose(c.socket.Get());
  c.watch = std::make_unique<TTcpWatch>(c.socket.Get());
  std::uint64_t queueBound = 0;
  if (!c.watch->Counts()) {
    int buffer = kSmallSendBuffer;
    setsockopt(c.socket.Get(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
    int readBack = 0;
    int length = sizeof readBack;
    if (getsockopt(c.socket.Get(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<char*>(&readBack), &length) != 0 ||
        readBack < buffer)
      readBack = buffer;
    c.chunk = readBack;
    // Twice the buffer: a system may let one send run past it.
    queueBound = 2 * static_cast<std::uint64_t>(readBack);
  }
  c.delivery = std::make_unique<TDelivery>(size, queueBound, Now());
  if (c.watch->Counts()) c.Observe(false);
  c.Publish();
  if (options.conversation) {
    c.conversation = options.conversation;
    c.conversation->BeforeJob(c);
  }
}

TNetworkSink::~TNetworkSink() = default;

void TNetworkSink::Write(const unsigned char* data, std::size_t count) { connection_->Send(data, count); }

void TNetworkSink::End() {
  TConnection& c = *connection_;
  if (!c.conversation) {
    c.Finish();
  } else {
    try {
      c.conversation->AfterJob(c);
    } catch (const ENotConfirmed&) {
      // The printer has the whole job: it is closed as a job that ended well.
      CloseNormally(c.socket.Get());
      c.socket.Reset();
      throw;
    }
  }
  CloseNormally(c.socket.Get());
  c.socket.Reset();
}

void TNetworkSink::Abort() noexcept {
  TConnection& c = *connection_;
  if (!c.socket) return;
  ResetOnClose(c.socket.Get());
  c.socket.Reset();
}

std::string TNetworkSink::ReadFailure(const std::string& readError) const {
  const TConnection& c = *connection_;
  return FileFailure(c.address, readError, c.delivery->TakenText());
}

}  // namespace vantrelo
