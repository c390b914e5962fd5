// What a network printer has taken of a job. Bytes handed to the system are not yet the printer's:
// they are the printer's once its TCP stack has acknowledged them. The count is exact only once the
// close of our side is acknowledged (which acknowledges every byte before it). Until then it is a
// lower bound: where the system counts bytes not yet acknowledged (SIO_TCP_INFO, whose counters are
// not documented as to retransmissions, so what they give is at least what was acknowledged), and
// elsewhere the send buffer's size bounds what may still wait. A lower bound that reaches the job's
// size is every byte. Portable: the rules are tested natively with the readings each system gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vantrelo {

// Our side of the connection as the system reports its TCP state.
enum class TSendSide {
  Unknown,       // the system does not say
  Open,          // established: we may still send
  Closing,       // our side is closed and the printer has not acknowledged that yet
  Acknowledged,  // the printer acknowledged the close of our side, and so every byte before it
  Gone,          // no connection any more: the printer reset it
};

// One look at the connection.
struct TTcpReading {
  TSendSide side = TSendSide::Unknown;
  // Bytes handed to the system that the printer has not acknowledged, where the system says.
  std::optional<std::uint64_t> unacknowledged;
};

class TDelivery {
 public:
  // `size`: the job's bytes; `queueBound`: at most this many bytes handed over can wait unsent or
  // unacknowledged in the system (its send buffer), for when a reading has no count.
  TDelivery(std::uint64_t size, std::uint64_t queueBound, std::uint64_t nowMs);

  // The system accepted `count` more bytes.
  void Handed(std::uint64_t count, std::uint64_t nowMs);
  void Read(const TTcpReading& reading, std::uint64_t nowMs);

  std::uint64_t HandedCount() const { return handed_; }
  // The bytes the printer took: exact once the close of our side is acknowledged or every byte is
  // known to be taken, else a lower bound. Never falls.
  std::uint64_t Taken() const { return taken_; }
  bool Exact() const { return closeAcknowledged_ || allTaken_; }
  // The printer acknowledged every byte of the job.
  bool AllTaken() const { return allTaken_; }
  // How long the printer has taken nothing more: since its last acknowledgement where the system
  // counts them, else since the system last accepted bytes (a send buffer it has to empty first).
  std::uint64_t IdleMs(std::uint64_t nowMs) const { return nowMs - lastProgressMs_; }

  // "it took N of M bytes", "it took at least N of M bytes" (a lower bound), or "it may not have
  // taken all M bytes" (nothing known for sure).
  std::string TakenText() const;
  std::uint64_t Size() const { return size_; }

 private:
  void Took(std::uint64_t taken, std::uint64_t nowMs);

  std::uint64_t size_;
  std::uint64_t queueBound_;
  std::uint64_t handed_ = 0;
  std::uint64_t taken_ = 0;
  std::uint64_t lastProgressMs_;
  bool counted_ = false;            // a reading counted the unacknowledged bytes
  bool closeAcknowledged_ = false;  // the close of our side was acknowledged
  bool allTaken_ = false;
};

}  // namespace vantrelo
