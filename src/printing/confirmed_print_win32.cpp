/*
 * Joins the print pump to the questions that confirm a job. The target and the language of the
 * job's head choose the way: a conversation tied to the sending for a network printer, the
 * spooler's queue and then separate connections for an installed one, or a plain print where
 * nothing can be asked. One TConfirmWait serves all the steps of a call, so they share its time. A
 * missing confirmation leaves as ENotConfirmed.
 */
#include "printing/confirmed_print.h"

#include <memory>
#include <optional>

#include "printing/confirm.h"
#include "printing/network_sink.h"
#include "printing/peeked_source.h"
#include "printing/raw_print.h"
#include "printing/spooler_job.h"
#include "printing/spooler_sink.h"
#include "printing/zpl_confirm_win32.h"
#include "printing/zpl_conversation.h"
#include "printing/zpl_status.h"

namespace vantrelo {

namespace {

const char kOnlyZpl[] = "only a job in ZPL may be followed by a status question";
const char kAgain[] = ". Do not send it again.";

}  // namespace

void PrintConfirmed(TPrinter& printer, TPrintSource& file, const TPrintTarget& target, const TPrintControl& control) {
  const TConfirmRequest& request = *control.confirm;
  // Optional, so that the construction, which may throw, stands alone in the try block while the
  // source lives on for the print.
  std::optional<TPeekedSource> source;
  TZplQueryScan questions;  // the job's own status questions
  try {
    source.emplace(file, kJobHeadSize, [&](std::string_view bytes) { questions.Feed(bytes); });
  } catch (...) {
    control.Failed(TPrintFailure::File);
    throw;
  }
  // A status question after a job in another language would be printed as text.
  const bool zpl = IsZplJob(source->Head());
  const std::uint64_t size = source->Size();
  TConfirmWait wait(request, control);
  const TOpenSink plain = [&] { return OpenPrintSink(printer, target, size, control); };
  // A printer that cannot be asked: printed as without a confirmation, then not confirmed.
  const bool asPlain = request.onlyWhenAskable || request.unaskableAsPlain;
  // Sends the job first and raises afterwards, since ENotConfirmed tells the caller that the
  // printer has the job.
  auto cannotAsk = [&](const std::string& unconfirmed) {
    PumpPrint(*source, plain, control);
    if (asPlain) return;
    control.Failed(TPrintFailure::Unconfirmed);
    throw ENotConfirmed(unconfirmed);
  };

  if (target.network) {
    if (!zpl)
      return cannotAsk(std::string("the printer took the job but cannot be asked whether it printed it: ") + kOnlyZpl +
                       kAgain);
    TZplConversation conversation(wait, questions);
    PumpPrint(
        *source,
        [&] {
          TNetworkOptions options;
          options.conversation = &conversation;
          return std::make_unique<TNetworkSink>(target.address, size, control, options);
        },
        control);
    return;
  }

  // An installed printer: the spooler sends the job; the printer is asked on connections of ours
  // where its port tells its address.
  std::optional<TPrinterAddress> address;
  // Holds for a job in another language; a ZPL job without an address replaces it below.
  std::string noAddress = kOnlyZpl;
  if (zpl) {
    const TResult<std::optional<TPrinterAddress>> port = printer.PortAddress(target.name);
    if (port && port.Value()) {
      address = *port.Value();
    } else if (port) {
      noAddress = "its port gives no network address to ask it at";
    } else {
      const std::string& why = port.Error().text;
      // The message goes on with a full stop of its own, so the error's is cut: "Access is denied.
      // " keeps its first 16 characters. A text of only dots and spaces becomes empty, as npos + 1
      // is 0.
      noAddress = "its port cannot be read: " + why.substr(0, why.find_last_not_of(". ") + 1);
    }
  }
  // The empty text is never raised, as `asPlain` makes cannotAsk return first. Without `asPlain`
  // the job is still followed through the queue before it ends unconfirmed.
  if (!address && asPlain) return cannotAsk({});
  // Dereferences `address`, so both uses below test it first.
  const TChannelOpener ask = [&] { return OpenQuestionChannel(*address, control); };
  PumpPrint(
      *source,
      [&] {
        // The window's way: a printer that does not answer cannot be asked, and prints as without.
        if (address && !AwaitReadyPrinterAt(ask, wait) && request.onlyWhenAskable)
          return std::make_unique<TSpoolerSink>(printer, target.name, size, control);
        return std::make_unique<TSpoolerSink>(printer, target.name, size, control, [&] {
          FollowSpoolerJob(printer, wait);
          // Reached only when the queue was followed without an exception, so that ConfirmAgain
          // can skip that step.
          if (request.trace) request.trace->handed = true;
          if (address) return AwaitPrintedAt(ask, wait);
          throw ENotConfirmed(
              "the spooler has handed the job to the printer, which cannot be asked whether it printed it: " + noAddress +
              kAgain);
        });
      },
      control);
}

void ConfirmAgain(TPrinter& printer, const TPrintTarget& target, const TPrintControl& control) {
  const TConfirmRequest& request = *control.confirm;
  TConfirmWait wait(request, control);
  std::optional<TPrinterAddress> address;
  if (target.network) {
    address = target.address;
  } else {
    if (!request.trace || !request.trace->handed) {
      FollowSpoolerJob(printer, wait);
      if (request.trace) request.trace->handed = true;
    }
    // The port is read anew, as the address of the earlier print is not kept; a failed read and a
    // port without an address end alike.
    const TResult<std::optional<TPrinterAddress>> port = printer.PortAddress(target.name);
    if (!port || !port.Value())
      throw ENotConfirmed("the spooler has handed the job to the printer, which can no longer be asked whether it "
                          "printed it: its port gives no network address to ask it at" +
                          std::string(kAgain));
    address = *port.Value();
  }
  AwaitPrintedAt([&] { return OpenQuestionChannel(*address, control); }, wait);
}

}  // namespace vantrelo
