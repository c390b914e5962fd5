#include "printing/confirmed_print.h"

#include <memory>
#include <optional>

#include "printing/confirm.h"
#include "printing/peeked_source.h"
#include "printing/raw_print.h"
#include "printing/spooler_job.h"
#include "printing/spooler_sink.h"
#include "printing/zpl_status.h"

namespace vantrelo {

namespace {

const char kOnlyZpl[] = "only a job in ZPL may be followed by a status question";

}  // namespace

void PrintConfirmed(TPrinter& printer, TPrintSource& file, const TPrintTarget& target, const TPrintControl& control) {
  const TConfirmRequest& request = *control.confirm;
  std::optional<TPeekedSource> source;
  try {
    source.emplace(file, kJobHeadSize);
  } catch (...) {
    control.Failed(TPrintFailure::File);
    throw;
  }
  const bool zpl = IsZplJob(source->Head());
  const std::uint64_t size = source->Size();
  TConfirmWait wait(request, control);
  const TOpenSink plain = [&] { return OpenPrintSink(printer, target, size, control); };

  if (target.network) {
    PumpPrint(*source, plain, control);
    if (request.onlyWhenAskable) return;
    control.Failed(TPrintFailure::Unconfirmed);
    throw ENotConfirmed(std::string("the printer took the job but cannot be asked whether it printed it: ") +
                        kOnlyZpl + ". Do not send it again.");
  }

  if (request.onlyWhenAskable) {
    PumpPrint(*source, plain, control);
    return;
  }
  const std::string cannotAsk = zpl ? "its port gives no network address to ask it at" : kOnlyZpl;
  PumpPrint(
      *source,
      [&] {
        return std::make_unique<TSpoolerSink>(printer, target.name, size, control, [&] {
          FollowSpoolerJob(printer, wait);
          throw ENotConfirmed("the spooler has handed the job to the printer, which cannot be asked whether it printed it: " +
                              cannotAsk + ". Do not send it again.");
        });
      },
      control);
}

}  // namespace vantrelo
