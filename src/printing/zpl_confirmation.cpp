#include "printing/zpl_confirmation.h"

namespace vantrelo {

TConfirmation::TConfirmation(std::optional<std::uint64_t> labelCountBefore) : labelCountBefore_(labelCountBefore) {}

void TConfirmation::Read(const TReading& reading) {
  if (state_ == TConfirmState::Confirmed) return;
  silent_ = false;
  const TPrinterStatus& s = reading.status;
  const bool counted = labelCountBefore_ && reading.labelCount && *reading.labelCount > *labelCountBefore_;
  if (s.HoldsWork() || counted) seen_ = true;

  if (s.HasFault()) {
    state_ = TConfirmState::Fault;
    reports_ = lastFault_ = FaultText(s);
    return;
  }
  lastFault_.clear();
  if (s.HoldsWork()) {
    state_ = TConfirmState::Waiting;
    reports_ = WorkText(s);
    return;
  }
  // Nothing held and no fault: the job is gone if this answer came after it was read, or an
  // earlier one showed it.
  if (reading.answered == TAnswered::AfterTheJob || seen_) {
    state_ = TConfirmState::Confirmed;
    reports_ = "it has printed the job";
    return;
  }
  state_ = TConfirmState::Waiting;
  reports_ = "no sign of the job yet";
}

void TConfirmation::NoAnswer() {
  if (state_ == TConfirmState::Confirmed) return;
  silent_ = true;
  // Some printers fall silent while their paper is out or their head is open: the last fault
  // they reported still stands.
  if (!lastFault_.empty()) {
    state_ = TConfirmState::Fault;
    reports_ = lastFault_ + " (it no longer answers)";
    return;
  }
  state_ = TConfirmState::Waiting;
  reports_ = "no answer";
}

}  // namespace vantrelo
