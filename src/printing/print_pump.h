// One print, whatever carries it: the file's bytes are read piece by piece and each piece handed
// to a sink (the spooler document, a network connection), which is ended once it has them all and
// aborted on any failure or cancel, so that no half job prints. The command line, the window and
// the hot folder all print through this one loop; the loop reports the job's size and whose
// failure it was, the sink what the printer took.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "base/cancel.h"

namespace vantrelo {

// The bytes a print reads and hands on at a time. Measured under Wine with a 100 MB file: 4 KiB
// pieces cost twice the time of the read-and-write loop at its best, 16 KiB 20 % more; from
// 64 KiB to 256 KiB the loop is at its floor; 1 MiB is slower again (the buffer leaves the
// processor's cache) and 4 MiB five times slower. 256 KiB keeps the spooler calls per 100 MB at
// about 400 (each a call into the spooler service on Windows) at a quarter megabyte of memory.
inline constexpr std::size_t kPrintPieceSize = 256 * 1024;

// Raised when a print stops because it was asked to.
class EPrintCancelled : public std::runtime_error {
 public:
  EPrintCancelled() : std::runtime_error("The print was cancelled.") {}
};

// Raised when every byte went to the printer and it did not confirm, within the time, that it printed
// the job; the message says what it reports ("the printer has the job and reports: paper out. ...").
// The job stays with the printer: it is not aborted.
class ENotConfirmed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where a print that failed went wrong.
enum class TPrintFailure : int {
  None,
  File,       // the file could not be opened or read to its end
  Unreached,  // the printer (or the spooler) could not be reached or refused the job before any byte
              // was handed to it: nothing of the job went anywhere, so it may be tried again
  Printer,    // the printer (or the spooler) stopped taking the job, or did not take it whole
  Cancelled,  // it was asked to stop
  Unconfirmed,  // the printer has the job and did not confirm that it printed it (ENotConfirmed)
};

// What a print is doing: sending the bytes, or (asked to confirm) waiting for the printer to be
// ready before it, or for the job to be printed after it.
enum class TPrintStage : int { Sending, WaitingReady, WaitingPrinted };

// How far a print has come: written by the print's thread, read by any other (a progress bar, the
// hot folder deciding whether a job may be tried again: only when the failure is Unreached).
struct TPrintProgress {
  std::atomic<std::uint64_t> total{0};  // the file's size, once it is open
  std::atomic<std::uint64_t> sent{0};   // the bytes the printer (or the spooler) has taken
  std::atomic<TPrintFailure> failure{TPrintFailure::None};
  std::atomic<TPrintStage> stage{TPrintStage::Sending};
  // The job's sink was opened (bytes may have gone since); until then nothing of the job went
  // anywhere, whatever was read of the file to look at it.
  std::atomic<bool> begun{false};

  // What a wait for the printer shows ("Waiting for the printer to print the label: it reports
  // paper out."); empty while none runs.
  void SetWaitText(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    waitText_ = std::move(text);
  }
  std::string WaitText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waitText_;
  }

 private:
  mutable std::mutex mutex_;
  std::string waitText_;
};

struct TConfirmRequest;  // printing/confirm.h

// What a print listens to and tells; both optional. Handed by value: two pointers to what the
// caller keeps for as long as the print runs.
struct TPrintControl {
  const TCancelToken* cancel = nullptr;
  TPrintProgress* progress = nullptr;
  // Set: the print waits until the printer confirms that it printed the job.
  const TConfirmRequest* confirm = nullptr;

  bool CancelAsked() const { return cancel && cancel->Requested(); }
  // Raises EPrintCancelled once the cancel has been asked for.
  void ThrowIfCancelled() const {
    if (CancelAsked()) throw EPrintCancelled();
  }
  // Waits `time`, or less once the cancel is asked for.
  void Wait(std::chrono::milliseconds time) const;
  void Failed(TPrintFailure why) const {
    if (progress) progress->failure.store(why);
  }
  // The printer has taken `bytes` of the job so far.
  void Took(std::uint64_t bytes) const {
    if (progress) progress->sent.store(bytes);
  }
};

// Where a print's bytes come from: the file, opened and measured before any printer is touched.
class TPrintSource {
 public:
  virtual ~TPrintSource() = default;
  // The bytes to print: fixed when the file was opened, however it changes later.
  virtual std::uint64_t Size() const = 0;
  // Reads the next piece: exactly min(capacity, bytes left) bytes, returned as the count; raises
  // when the file gives fewer.
  virtual std::size_t ReadPiece(unsigned char* buffer, std::size_t capacity) = 0;
  // Every byte has been read: the file is let go before the job is ended.
  virtual void Close() {}
};

// Where a print's bytes go: one job on one printer, begun when the sink is made. A sink tells the
// print's control what the printer has taken as it learns it, and listens to its cancel in every
// wait of its own.
class TPrintSink {
 public:
  virtual ~TPrintSink() = default;
  // Hands on every one of `count` bytes; raises, saying how far the job came, when it cannot.
  virtual void Write(const unsigned char* data, std::size_t count) = 0;
  // Every byte is written: completes the job; raises when the printer did not take it whole.
  virtual void End() = 0;
  // Abandons the job, so that nothing of it prints where the printer allows that; raises nothing
  // (it is called while another error is being reported).
  virtual void Abort() noexcept = 0;
  // What a file that could not be read to its end (`readError`) means for this job, once it is
  // aborted: the message to report.
  virtual std::string ReadFailure(const std::string& readError) const { return readError; }
};

// Makes the sink of a job: connects to the printer, begins the document.
using TOpenSink = std::function<std::unique_ptr<TPrintSink>()>;

// The print: opens the sink with `open` (not at all once the cancel is set; a failure there is a
// printer never reached), sends every byte of `source` through it and ends the job. Any failure
// after that (a read error, a sink that raises, a cancel seen between pieces) aborts the sink and
// is raised again, recorded in the progress as the file's, the printer's or a cancel; a read
// error is raised in the sink's words. A sink whose end raises ENotConfirmed has handed the
// printer the whole job: it is not aborted, and the failure is recorded as Unconfirmed.
void PumpPrint(TPrintSource& source, const TOpenSink& open, const TPrintControl& control = {});

}  // namespace vantrelo
