/*
 * Moves one job from a source to a sink on the caller's thread and records what stopped it before
 * raising. PumpPrint runs in two guarded stages: while the sink is being opened there is nothing
 * to abort, and afterwards every failure except an unconfirmed end aborts it.
 */
#include "printing/print_pump.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "base/exception_message.h"

namespace vantrelo {

void TPrintControl::Wait(std::chrono::milliseconds time) const {
  if (cancel)
    cancel->WaitFor(time);
  else
    std::this_thread::sleep_for(time);
}

void PumpPrint(TPrintSource& source, const TOpenSink& open, const TPrintControl& control) {
  const std::uint64_t size = source.Size();
  if (control.progress) control.progress->total.store(size);
  std::unique_ptr<TPrintSink> sink;
  try {
    control.ThrowIfCancelled();
    sink = open();
    if (control.progress) control.progress->begun.store(true);
  } catch (const EPrintCancelled&) {
    control.Failed(TPrintFailure::Cancelled);
    throw;
  } catch (...) {
    control.Failed(TPrintFailure::Unreached);
    throw;
  }
  // Names the side at work, for the last handler below: it is File only while ReadPiece runs.
  TPrintFailure failure = TPrintFailure::Printer;
  try {
    // A label needs no more room than its own size.
    std::vector<unsigned char> piece(static_cast<std::size_t>(std::min<std::uint64_t>(size, kPrintPieceSize)));
    // A job of 600 KiB goes out as 256, 256 and 88 KiB. A count above `left` would wrap the
    // unsigned subtraction, so the loop relies on ReadPiece's exact count.
    for (std::uint64_t left = size; left > 0;) {
      control.ThrowIfCancelled();
      failure = TPrintFailure::File;
      const std::size_t count = source.ReadPiece(piece.data(), piece.size());
      failure = TPrintFailure::Printer;
      sink->Write(piece.data(), count);
      left -= count;
    }
    source.Close();
    // A cancel that comes while the last piece goes still stops the job: it is not ended.
    control.ThrowIfCancelled();
    sink->End();
  } catch (const EPrintCancelled&) {
    sink->Abort();
    control.Failed(TPrintFailure::Cancelled);
    throw;
  } catch (const ENotConfirmed&) {
    control.Failed(TPrintFailure::Unconfirmed);
    throw;
  } catch (...) {
    sink->Abort();
    control.Failed(failure);
    // The sink is aborted by now, as ReadFailure expects.
    if (failure == TPrintFailure::File) throw std::runtime_error(sink->ReadFailure(CurrentExceptionMessage()));
    throw;
  }
}

}  // namespace vantrelo
