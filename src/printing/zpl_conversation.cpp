#include "printing/zpl_conversation.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace vantrelo {

using std::chrono::milliseconds;
using TTime = std::chrono::steady_clock::time_point;

namespace {

milliseconds Until(const TConfirmWait& wait, TTime end) {
  const TTime now = wait.Now();
  return now >= end ? milliseconds(0) : std::chrono::ceil<milliseconds>(end - now);
}

struct TAwaited {
  TStatusSession::TGot got;
  std::string error;  // Unreadable: why
};

// The answer to the last question asked: its first bytes within the answer bound, the whole of it
// within the bound of a whole answer. `capped`: and not past the wait's deadline (the first
// question of a step has its whole bound, however late it is).
TAwaited AwaitAnswer(TStatusSession& session, const TConfirmWait& wait, bool capped) {
  const TConfirmTimings& t = wait.Timings();
  auto bound = [&](milliseconds after) {
    const TTime end = session.AskedAt() + after;
    return capped ? std::min(end, wait.Deadline()) : end;
  };
  TStatusSession::TGot got = session.AwaitHost(Until(wait, bound(t.answer)));
  while (got == TStatusSession::TGot::Nothing && session.InAnswer()) {
    const milliseconds left = Until(wait, bound(t.wholeAnswer));
    if (left.count() == 0) {
      if (capped && wait.Expired()) return {TStatusSession::TGot::Nothing, {}};
      return {TStatusSession::TGot::Unreadable,
              "its answer was not whole " + SecondsText(t.wholeAnswer) + " after the question"};
    }
    got = session.AwaitHost(left);
  }
  return {got, got == TStatusSession::TGot::Unreadable ? session.Error() : std::string()};
}

const char kAgain[] = " Do not send it again.";

// What a wait that ends without a confirmation learned, for a later one.
void Remember(const TConfirmWait& wait, bool seen) {
  if (TConfirmTrace* trace = wait.Request().trace) trace->jobSeen = trace->jobSeen || seen;
}

void Confirmed(TConfirmWait& wait) {
  if (TConfirmTrace* trace = wait.Request().trace) trace->confirmed = true;
  wait.Done();
}

}  // namespace

void TStatusSession::Ask(bool extended) {
  std::string question(kHostStatusQuery);
  if (extended) question += kExtendedStatusQuery;
  channel_.Send(question);
  ++hostAsked_;
  if (extended) ++extendedAsked_;
  askedAt_ = wait_.Now();
}

TStatusSession::TGot TStatusSession::Read(milliseconds time, const std::function<bool()>& done) {
  const TTime end = wait_.Now() + time;
  for (;;) {
    while (std::optional<TStatusAnswer> answer = reader_.Next()) {
      if (const auto* host = std::get_if<THostStatus>(&*answer)) {
        lastHost_ = *host;
        ++hostAnswered_;
      } else {
        lastExtended_ = std::get<TExtendedStatus>(*answer);
        ++extendedAnswered_;
      }
    }
    if (done()) return TGot::Answer;
    if (reader_.Failed()) return TGot::Unreadable;
    if (channel_.Closed()) {
      reader_.End();
      return reader_.Failed() ? TGot::Unreadable : TGot::Closed;
    }
    const milliseconds left = Until(wait_, end);
    if (left.count() == 0) return TGot::Nothing;
    const std::string bytes = channel_.Receive(left);
    if (!bytes.empty()) reader_.Feed(bytes);
  }
}

TStatusSession::TGot TStatusSession::AwaitHost(milliseconds time) {
  const int before = hostAnswered_;
  return Read(time, [&] { return hostAnswered_ > before; });
}

bool TStatusSession::AwaitExtended(milliseconds time) {
  return Read(time, [&] { return extendedAnswered_ >= extendedAsked_; }) == TGot::Answer;
}

std::optional<TExtendedStatus> TStatusSession::LastExtended() const {
  if (extendedAsked_ == 0 || extendedAnswered_ < extendedAsked_) return std::nullopt;
  return lastExtended_;
}

bool AwaitReadyPrinter(TStatusSession& session, TConfirmWait& wait, bool& extended) {
  const TConfirmTimings& t = wait.Timings();
  for (bool first = true;; first = false) {
    session.Ask(extended);
    const TAwaited a = AwaitAnswer(session, wait, !first);
    switch (a.got) {
      case TStatusSession::TGot::Unreadable:
        throw std::runtime_error("The printer's answer cannot be read: " + a.error + ". Nothing was sent.");
      case TStatusSession::TGot::Closed:
        throw std::runtime_error("The printer closed the connection when it was asked how it is. Nothing was sent.");
      case TStatusSession::TGot::Nothing:
        // No answer is no "ready": the job goes, and its print will not be confirmed unless the
        // printer answers after it.
        wait.Done();
        return false;
      case TStatusSession::TGot::Answer:
        break;
    }
    std::optional<TExtendedStatus> details;
    if (extended) {
      if (session.AwaitExtended(t.extended))
        details = session.LastExtended();
      else
        extended = false;  // a firmware without ~HQES: the host status alone from now on
    }
    const TPrinterStatus status = PrinterStatus(session.LastHost(), details);
    if (!status.HasFault()) {
      wait.Done();
      return true;
    }
    const std::string fault = FaultText(status);
    wait.Show(TPrintStage::WaitingReady, "Waiting for the printer to be ready: it reports " + fault + ".");
    for (int look = 0; look < 2; ++look) {  // before the pause and after it
      if (wait.Cancelled()) throw EPrintCancelled();
      if (wait.Expired()) throw std::runtime_error("The printer reports: " + fault + ". Nothing was sent.");
      if (look == 0) wait.Pause(t.faultPoll);
    }
  }
}

std::string PrintedWaitLine(const TConfirmation& confirmation) {
  if (confirmation.Silent() && confirmation.State() != TConfirmState::Fault)
    return "Waiting for the printer to print the job: it does not answer.";
  return "Waiting for the printer to print the job: it reports " + confirmation.Reports() + ".";
}

std::string NotConfirmedText(const TConfirmation& confirmation, const TConfirmWait& wait, bool answered) {
  const bool stopped = wait.Cancelled();
  const std::string prefix = stopped ? "stopped waiting; " : "";
  if (confirmation.State() == TConfirmState::Fault)
    return prefix + "the printer has the job and reports: " + confirmation.Reports() +
           ". It prints the label once that is put right; do not send it again.";
  if (confirmation.Silent() || (!answered && !confirmation.JobSeen()))
    return prefix + "the printer has the job but " +
           (confirmation.Silent() ? std::string("does not answer whether it printed it.")
                                  : "shows no sign of it: it may have printed it before it was asked.") +
           kAgain;
  return prefix + "the printer has the job and reports: " + confirmation.Reports() +
         (stopped ? std::string("; it prints it on its own.")
                  : "; it has not printed it within " + SecondsText(wait.Request().time) + ".") +
         kAgain;
}

void TZplConversation::BeforeJob(TPrinterChannel& channel) {
  session_ = std::make_unique<TStatusSession>(channel, wait_);
  answered_ = AwaitReadyPrinter(*session_, wait_, extended_);
}

void TZplConversation::AfterJob(TPrinterChannel& channel) {
  if (!session_) session_ = std::make_unique<TStatusSession>(channel, wait_);
  if (!answered_ && wait_.Request().onlyWhenAskable) {
    channel.Finish();  // a printer that does not answer cannot be asked: the plain end
    return;
  }
  TStatusSession& s = *session_;
  const TConfirmTimings& t = wait_.Timings();
  // The job's own questions are answered before ours; a job whose questions cannot be counted
  // leaves every answer unordered.
  s.Asked(job_.HostQuestions());
  const int firstAfter = job_.Uncountable() ? INT_MAX : s.HostAsked();  // the first question after the job
  TConfirmation confirmation;
  bool answered = false;  // a question asked after the job has had its answer
  // The job stays with the printer: without an answer after it, once the printer has every byte.
  auto unconfirmed = [&](const std::string& text) {
    // An answer after the job came once the printer had read all of it.
    Remember(wait_, answered || confirmation.JobSeen());
    if (!answered) channel.Finish();
    throw ENotConfirmed(text);
  };
  s.Ask(false);
  for (bool first = true;; first = false) {
    const TAwaited a = AwaitAnswer(s, wait_, !first);
    if (a.got == TStatusSession::TGot::Answer) {
      const bool after = s.LastHostQuestion() >= firstAfter;
      answered = answered || after;
      confirmation.Read({PrinterStatus(s.LastHost()), after ? TAnswered::AfterTheJob : TAnswered::Unordered, {}});
      if (confirmation.State() == TConfirmState::Confirmed) {
        Confirmed(wait_);
        return;
      }
    } else if (a.got == TStatusSession::TGot::Nothing) {
      confirmation.NoAnswer();
    } else if (a.got == TStatusSession::TGot::Closed) {
      unconfirmed("the printer has the job but closed the connection before it said whether it printed it." +
                  std::string(kAgain));
    } else {
      unconfirmed("the printer has the job but its answer cannot be read: " + a.error + "." + kAgain);
    }
    wait_.Show(TPrintStage::WaitingPrinted, PrintedWaitLine(confirmation));
    if (wait_.Cancelled() || wait_.Expired()) unconfirmed(NotConfirmedText(confirmation, wait_, answered));
    if (!s.HostOutstanding()) {
      wait_.Pause(confirmation.State() == TConfirmState::Fault ? t.faultPoll : t.workPoll);
      if (wait_.Cancelled() || wait_.Expired()) unconfirmed(NotConfirmedText(confirmation, wait_, answered));
      s.Ask(false);
    } else if (Until(wait_, s.AskedAt() + t.answer).count() == 0) {
      s.Ask(false);  // asked again: a printer may drop a question it cannot answer now
    }
  }
}

bool AwaitReadyPrinterAt(const TChannelOpener& open, TConfirmWait& wait) {
  std::unique_ptr<TPrinterChannel> channel;
  try {
    channel = open();
  } catch (const EPrintCancelled&) {
    throw;
  } catch (const std::exception&) {
    return false;  // not reached: as a printer that does not answer, it gets the job through the spooler
  }
  TStatusSession session(*channel, wait);
  bool extended = true;
  return AwaitReadyPrinter(session, wait, extended);
}

void AwaitPrintedAt(const TChannelOpener& open, TConfirmWait& wait) {
  const TConfirmTimings& t = wait.Timings();
  TConfirmation confirmation;
  if (const TConfirmTrace* trace = wait.Request().trace; trace && trace->jobSeen) confirmation.SeenBefore();
  auto unconfirmed = [&](const std::string& text) {
    Remember(wait, confirmation.JobSeen());
    throw ENotConfirmed(text);
  };
  for (;;) {
    std::unique_ptr<TPrinterChannel> channel;
    try {
      channel = open();
    } catch (const EPrintCancelled&) {
      throw;
    } catch (const std::exception&) {
      confirmation.NoAnswer();
    }
    if (channel) {
      TStatusSession session(*channel, wait);
      session.Ask(false);
      const TAwaited a = AwaitAnswer(session, wait, true);
      if (a.got == TStatusSession::TGot::Answer) {
        confirmation.Read({PrinterStatus(session.LastHost()), TAnswered::Unordered, {}});
        if (confirmation.State() == TConfirmState::Confirmed) {
          Confirmed(wait);
          return;
        }
      } else if (a.got == TStatusSession::TGot::Unreadable) {
        unconfirmed("the printer has the job but its answer cannot be read: " + a.error + "." + kAgain);
      } else {
        confirmation.NoAnswer();
      }
    }
    wait.Show(TPrintStage::WaitingPrinted, PrintedWaitLine(confirmation));
    if (wait.Cancelled() || wait.Expired()) unconfirmed(NotConfirmedText(confirmation, wait, false));
    wait.Pause(confirmation.State() == TConfirmState::Fault ? t.faultPoll : t.spoolerPoll);
    if (wait.Cancelled() || wait.Expired()) unconfirmed(NotConfirmedText(confirmation, wait, false));
  }
}

}  // namespace vantrelo
