// Whether a ZPL printer has printed a job, from the status readings taken after it was sent.
//
// A printer acts on ~HS when its parser reaches it, after every byte before it on the same
// connection, and its answer counts the formats in its buffer, a format still arriving and the
// labels left in the batch. So an answer to a query sent on the job's own connection after its
// last byte holds the job until it has printed: such a reading with nothing held and no fault
// confirms the job. An answer on another connection may come before the printer read the job at
// all: it confirms only after a reading has shown the job (held work, or a label counter that
// moved since before the job was sent) and a later one shows it gone. Portable: tested natively as
// tables of readings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "printing/zpl_status.h"

namespace vantrelo {

// When the printer gave an answer, as far as the one who asked can know.
enum class TAnswered {
  AfterTheJob,  // on the job's own connection, to a query sent after the job's last byte
  Unordered,    // on another connection: perhaps before the printer read the job
};

struct TReading {
  TPrinterStatus status;
  TAnswered answered = TAnswered::AfterTheJob;
  // The printer's own count of printed labels, where one was read.
  std::optional<std::uint64_t> labelCount;
};

enum class TConfirmState {
  Waiting,    // not yet: the printer still holds the job, has not shown it yet, or does not answer
  Fault,      // the printer reports a fault: it prints once that is put right
  Confirmed,  // the job has printed (final)
};

class TConfirmation {
 public:
  // `labelCountBefore`: the printer's label counter read before the job was sent, where it has one.
  explicit TConfirmation(std::optional<std::uint64_t> labelCountBefore = std::nullopt);

  void Read(const TReading& reading);
  // No answer came within the bound: that is never "ready".
  void NoAnswer();
  // An earlier wait for the same job saw it in the printer.
  void SeenBefore() { seen_ = true; }

  TConfirmState State() const { return state_; }
  // What the printer reports, for the line shown while waiting and the message at the end:
  // "paper out", "1 format in its buffer", "no sign of the job yet", "no answer", ...
  const std::string& Reports() const { return reports_; }
  // A reading has shown the job in the printer.
  bool JobSeen() const { return seen_; }
  // No answer has come since the last reading (or none at all yet).
  bool Silent() const { return silent_; }

 private:
  std::optional<std::uint64_t> labelCountBefore_;
  TConfirmState state_ = TConfirmState::Waiting;
  std::string reports_ = "no answer yet";
  std::string lastFault_;
  bool seen_ = false;
  bool silent_ = true;
};

}  // namespace vantrelo
