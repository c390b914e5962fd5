// Asking a ZPL printer, before a job, whether it can print, and after it, whether it has printed
// the job. Portable: tested natively over a scripted printer.
//
// Why an answer after the job can be trusted: a ZPL printer reads what comes on a connection in
// order, and acts on a control command such as ~HS when its parser reaches it. So ~HS sent on the
// job's own connection after the job's last byte is answered only once the printer has read the
// whole job; its answer then counts the job among the formats in the buffer, the format still
// arriving or the labels left to print until it has printed it. An answer with none of those and
// no fault confirms the job. An answer to a question asked before the job (a late one) or on
// another connection proves nothing of the job: it confirms only after a reading has shown the job
// in the printer (TConfirmation).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "printing/confirm.h"
#include "printing/printer_channel.h"
#include "printing/zpl_confirmation.h"
#include "printing/zpl_status.h"

namespace vantrelo {

// The status answers of one connection, each matched to the question it answers: the printer
// answers its questions in the order they came.
class TStatusSession {
 public:
  enum class TGot {
    Nothing,     // no answer within the time
    Answer,      // an answer to a host status question
    Closed,      // the printer closed the connection
    Unreadable,  // the answers cannot be read (Error() says why)
  };

  TStatusSession(TPrinterChannel& channel, TConfirmWait& wait) : channel_(channel), wait_(wait) {}

  // Sends ~HS, and ~HQES after it when `extended`.
  void Ask(bool extended);
  // Reads what comes until an answer to a host status question has come, the printer closes the
  // connection, the answers cannot be read, or `time` has passed.
  TGot AwaitHost(std::chrono::milliseconds time);
  // Waits up to `time` until every extended status question has its answer; true when it has.
  bool AwaitExtended(std::chrono::milliseconds time);

  int HostAsked() const { return hostAsked_; }
  // Host status questions that went on the connection without Ask (a job's own).
  void Asked(int hostQuestions) { hostAsked_ += hostQuestions; }
  bool HostOutstanding() const { return hostAnswered_ < hostAsked_; }
  // The last host status answer, and the question it answers (the first is 0).
  const THostStatus& LastHost() const { return lastHost_; }
  int LastHostQuestion() const { return hostAnswered_ - 1; }
  // The last extended status, when every extended question has its answer.
  std::optional<TExtendedStatus> LastExtended() const;
  std::chrono::steady_clock::time_point AskedAt() const { return askedAt_; }
  // Part of an answer has come and the rest has not.
  bool InAnswer() const { return reader_.InAnswer(); }
  const std::string& Error() const { return reader_.Error(); }

 private:
  TGot Read(std::chrono::milliseconds time, const std::function<bool()>& done);

  TPrinterChannel& channel_;
  TConfirmWait& wait_;
  TStatusReader reader_;
  int hostAsked_ = 0, hostAnswered_ = 0;
  int extendedAsked_ = 0, extendedAnswered_ = 0;
  THostStatus lastHost_;
  std::optional<TExtendedStatus> lastExtended_;
  std::chrono::steady_clock::time_point askedAt_;
};

// Before the job: asks until the printer reports no fault. Returns at once when it does, and when
// it does not answer at all (a printer may be silent while its head is open: it gets the job, which
// will not be confirmed); raises "The printer reports: paper out. Nothing was sent." when the time
// runs out with a fault, "The printer's answer cannot be read: <why>. Nothing was sent." for an
// answer that cannot be read (or does not come whole in time), EPrintCancelled for a cancel.
// `extended`: ask ~HQES too; cleared when the printer does not answer it. True when the printer
// answered.
bool AwaitReadyPrinter(TStatusSession& session, TConfirmWait& wait, bool& extended);

// The conversation on a network printer's job connection: AwaitReadyPrinter before the job, and
// after it questions until the printer has printed it, reports a fault until the time runs out,
// does not answer, or the cancel comes (ENotConfirmed with what it reports; without an answer
// after the job, only once the printer has every byte). Where the request asks for a confirmation
// only where one is possible (the window), a printer that did not answer before the job cannot be
// asked: the job ends as without a confirmation.
class TZplConversation final : public TJobConversation {
 public:
  // `job`: the status questions of the job itself, counted as it was read (whole by its end).
  TZplConversation(TConfirmWait& wait, const TZplQueryScan& job) : wait_(wait), job_(job) {}
  void BeforeJob(TPrinterChannel& channel) override;
  void AfterJob(TPrinterChannel& channel) override;

 private:
  TConfirmWait& wait_;
  const TZplQueryScan& job_;
  std::unique_ptr<TStatusSession> session_;
  bool extended_ = true;
  bool answered_ = false;  // the printer answered before the job
};

// Opens a new connection to the printer; raises when it cannot.
using TChannelOpener = std::function<std::unique_ptr<TPrinterChannel>()>;

// An installed printer, whose job the spooler sends on a connection of its own, asked on
// connections of ours: AwaitReadyPrinter on one before the job (false when it could not be
// reached or did not answer)...
bool AwaitReadyPrinterAt(const TChannelOpener& open, TConfirmWait& wait);
// ...and, once the spooler has handed the job over, a new connection for each question until a
// reading has shown the job and a later one shows it printed (answers on another connection than
// the job's prove nothing alone). Raises ENotConfirmed as TZplConversation does.
void AwaitPrintedAt(const TChannelOpener& open, TConfirmWait& wait);

// The line a wait for the printer shows, and the message of a job it did not confirm, from what
// the confirmation knows.
std::string PrintedWaitLine(const TConfirmation& confirmation);
std::string NotConfirmedText(const TConfirmation& confirmation, const TConfirmWait& wait, bool answered);

}  // namespace vantrelo
