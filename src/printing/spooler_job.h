// Following a job in the spooler's queue after EndDocPrinter: what its status says, and the wait
// until the spooler has handed it to the printer. Portable: tested over the fake spooler.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "printing/confirm.h"
#include "printing/printer.h"
#include "printing/spooler.h"

namespace vantrelo {

// The JOB_STATUS_* bits of JOB_INFO_1::Status (winspool.h).
namespace job_status {
inline constexpr std::uint32_t kPaused = 0x1;
inline constexpr std::uint32_t kError = 0x2;
inline constexpr std::uint32_t kDeleting = 0x4;
inline constexpr std::uint32_t kSpooling = 0x8;
inline constexpr std::uint32_t kPrinting = 0x10;
inline constexpr std::uint32_t kOffline = 0x20;
inline constexpr std::uint32_t kPaperOut = 0x40;
inline constexpr std::uint32_t kPrinted = 0x80;
inline constexpr std::uint32_t kDeleted = 0x100;
inline constexpr std::uint32_t kBlocked = 0x200;
inline constexpr std::uint32_t kUserIntervention = 0x400;
inline constexpr std::uint32_t kRestart = 0x800;
inline constexpr std::uint32_t kComplete = 0x1000;
}  // namespace job_status

enum class TJobPlace {
  Queued,   // waiting, being spooled or being sent
  Held,     // the spooler marks it in error, offline, out of paper, blocked, paused or needing the user
  Deleted,  // being deleted before it was sent
  Handed,   // it has left the queue, or the spooler has sent it whole (kept printed documents)
};

struct TJobReading {
  TJobPlace place = TJobPlace::Queued;
  // In words: "paper out and offline", "being sent to the printer", with what the port monitor
  // or the driver says of it, quoted ("in error (\"Door open\")").
  std::string text;
};

// What the queue's report of a job says; nothing: the job has left the queue.
TJobReading ReadJobStatus(const std::optional<TSpoolerJob>& job);

// After EndDoc: reads the job the printer object began last until the spooler has handed it to
// the printer (it returns then), the spooler says it was deleted (raises "The job was deleted from
// the printer's queue before it was sent."), the time of `wait` runs out or the cancel comes (raises
// ENotConfirmed with the job's last status). A spooler that cannot be asked about the job raises
// ENotConfirmed with its reason. Shows each status while it waits.
void FollowSpoolerJob(TPrinter& printer, TConfirmWait& wait);

}  // namespace vantrelo
