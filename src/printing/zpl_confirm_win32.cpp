/*
 * Carries status questions to a printer over a non-blocking Winsock connection that no job uses.
 * The constructor connects or throws, so a channel that exists has had its connection. Send and
 * Receive then wait in short WSAPoll slices against a deadline taken at their start. The first end
 * or error seen while receiving sets closed_, which stays set and makes later Receive calls return
 * at once.
 */
#include "printing/zpl_confirm_win32.h"

#include <stdexcept>
#include <string>

#include "printing/network_connect_win32.h"
#include "printing/network_messages.h"

namespace vantrelo {

namespace {

// How long a question connection waits to be accepted, and for room to send a question.
constexpr unsigned long kQuestionConnectMs = 3000;
constexpr ULONGLONG kQuestionSendMs = 3000;

class TQuestionChannel final : public TPrinterChannel {
 public:
  TQuestionChannel(const TPrinterAddress& address, const TPrintControl& control) : address_(address), control_(control) {
    StartWinsock();
    TNetworkOptions options;
    options.timeouts.connectMs = kQuestionConnectMs;
    socket_ = ConnectToPrinter(address, options, control);
  }
  ~TQuestionChannel() override {
    if (socket_) shutdown(socket_.Get(), SD_SEND);
  }

  void Send(std::string_view bytes) override {
    // The deadline is taken once for the whole question, not for each partial send. It is looked
    // at only when the system has no room.
    const ULONGLONG end = GetTickCount64() + kQuestionSendMs;
    while (!bytes.empty()) {
      const int n = send(socket_.Get(), bytes.data(), static_cast<int>(bytes.size()), 0);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      const int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK || GetTickCount64() >= end)
        throw std::runtime_error(NetworkFailure(address_, "could not be asked: " + SocketErrorText(error) + "."));
      control_.ThrowIfCancelled();
      // The socket is polled alone (see DEVELOPERS.md, "Wine and sockets").
      WSAPOLLFD polled{socket_.Get(), POLLWRNORM, 0};
      // The result is not needed: the next send tells whether there is room, and reports an error
      // if the connection broke.
      WSAPoll(&polled, 1, static_cast<INT>(kSliceMs));
    }
  }

  // Returns as soon as some bytes have come, perhaps only part of an answer. An empty string means
  // the time passed or the connection ended; Closed() tells which.
  std::string Receive(std::chrono::milliseconds time) override {
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(time.count());
    std::string came;
    while (came.empty() && !closed_) {
      const ULONGLONG now = GetTickCount64();
      if (now >= end) break;
      WSAPOLLFD polled{socket_.Get(), POLLRDNORM, 0};
      // A hang-up or an error counts as ready too, so recv below gets to see it and sets closed_.
      const int ready = WSAPoll(&polled, 1, static_cast<INT>(std::min<ULONGLONG>(end - now, kSliceMs)));
      if (ready <= 0) continue;
      char buffer[4096];
      const int n = recv(socket_.Get(), buffer, sizeof buffer, 0);
      if (n > 0)
        came.append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
        closed_ = true;  // closed or reset: no more answers either way
    }
    return came;
  }

  bool Closed() const override { return closed_; }
  void Finish() override {}  // no job goes on this connection

 private:
  TPrinterAddress address_;
  TPrintControl control_;
  TSocket socket_;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<TPrinterChannel> OpenQuestionChannel(const TPrinterAddress& address, const TPrintControl& control) {
  return std::make_unique<TQuestionChannel>(address, control);
}

}  // namespace vantrelo
