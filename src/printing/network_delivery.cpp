#include "printing/network_delivery.h"

#include <algorithm>

namespace vantrelo {

TDelivery::TDelivery(std::uint64_t size, std::uint64_t queueBound, std::uint64_t nowMs)
    : size_(size), queueBound_(queueBound), lastProgressMs_(nowMs) {}

void TDelivery::Took(std::uint64_t taken, std::uint64_t nowMs) {
  if (taken <= taken_) return;
  taken_ = taken;
  lastProgressMs_ = nowMs;
}

void TDelivery::Handed(std::uint64_t count, std::uint64_t nowMs) {
  handed_ += count;
  if (counted_) return;
  // The system takes more only as the printer empties the send buffer: that is progress too.
  lastProgressMs_ = nowMs;
  Took(handed_ > queueBound_ ? handed_ - queueBound_ : 0, nowMs);
}

void TDelivery::Read(const TTcpReading& reading, std::uint64_t nowMs) {
  if (reading.unacknowledged) {
    counted_ = true;
    Took(handed_ - std::min(*reading.unacknowledged, handed_), nowMs);
  }
  if (reading.side == TSendSide::Acknowledged && !closeAcknowledged_) {
    closeAcknowledged_ = true;
    Took(handed_, nowMs);
    lastProgressMs_ = nowMs;
  }
  // A lower bound that reaches every byte of the job is every byte, also when the close of our
  // side is not acknowledged (a printer whose buffer the job filled to the last byte).
  if (!allTaken_ && handed_ == size_ && taken_ == size_) {
    allTaken_ = true;
    lastProgressMs_ = nowMs;
  }
}

std::string TDelivery::TakenText() const {
  const std::string of = " of " + std::to_string(size_) + " bytes";
  if (Exact()) return "it took " + std::to_string(taken_) + of;
  if (taken_ > 0) return "it took at least " + std::to_string(taken_) + of;
  return "it may not have taken all " + std::to_string(size_) + " bytes";
}

}  // namespace vantrelo
