// When a series of status readings confirms that a ZPL printer printed a job, as tables of the
// readings a printer gives: on the job's own connection, on another one, with faults, silence and
// a label counter.
#include "printing/zpl_confirmation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrelo {
namespace {

using S = TConfirmState;

// A default status has no fault and holds no work, which is what the tables treat as a finished
// printer. The helpers below start from a status and change only the fields they name.
TPrinterStatus Idle() { return {}; }
// Takes a status to build on, so conditions can be combined: Formats(2, Arriving()) keeps
// partialFormat set, and the last row expects both facts in words.
TPrinterStatus Formats(unsigned n, TPrinterStatus s = {}) {
  s.formatsInBuffer = n;
  return s;
}
TPrinterStatus Arriving() {
  TPrinterStatus s;
  s.partialFormat = true;
  return s;
}
TPrinterStatus Labels(std::uint32_t n) {
  TPrinterStatus s;
  s.labelsRemaining = n;
  return s;
}
// The fault helpers wrap another status because the rows need a fault both with and without held
// work: PaperOut(Formats(1)) shows the job as taken, while PaperOut(Idle()) read on another
// connection shows no job.
TPrinterStatus PaperOut(TPrinterStatus s) {
  s.paperOut = true;
  return s;
}
TPrinterStatus HeadOpen(TPrinterStatus s) {
  s.headOpen = true;
  return s;
}
// Sets the flag together with its bits and leaves the fields of the host status alone, so the
// fault can come only from the extended part.
TPrinterStatus CutterFault(TPrinterStatus s) {
  s.errorFlag = true;
  s.errors = zpl_error::kCutterFault;
  return s;
}

// One event: a reading (answered after the job, or on another connection) or no answer in time.
struct TEvent {
  // These names are scoped to TEvent, so TEvent::After is the kind while After(...) below is the
  // function that builds such an event.
  enum { After, Other, Silent } kind;
  TPrinterStatus status;
  // Empty means the reading came without a counter; only Other can fill it.
  std::optional<std::uint64_t> labelCount;
};
TEvent After(TPrinterStatus s) { return {TEvent::After, s, std::nullopt}; }
TEvent Other(TPrinterStatus s, std::optional<std::uint64_t> count = std::nullopt) { return {TEvent::Other, s, count}; }
// The status here is a filler: the loop calls NoAnswer for this kind and reads no other member.
TEvent Silent() { return {TEvent::Silent, {}, std::nullopt}; }

TEST(Confirmation, TablesOfReadings) {
  const struct {
    const char* name;
    // The counter as it stood before the job. With 100 here, an idle reading with 101 proves the
    // job was printed; when empty, a later step from 7 to 8 has nothing to be compared with and
    // proves nothing.
    std::optional<std::uint64_t> countBefore;
    std::vector<TEvent> events;
    std::vector<S> states;  // after each event
    // Compared once, after the last event, so it shows what the whole series left behind, such as
    // a fault that is kept with a note that the printer went silent.
    std::string reports;    // at the end
  } cases[] = {
      {"a tiny label already printed when the first answer on its connection comes", {},
       {After(Idle())}, {S::Confirmed}, "it has printed the job"},
      {"the job held, then printed, on its own connection", {},
       {After(Formats(1)), After(Labels(2)), After(Labels(1)), After(Idle())},
       {S::Waiting, S::Waiting, S::Waiting, S::Confirmed}, "it has printed the job"},
      {"an answer on another connection before the job was read never confirms it", {},
       {Other(Idle()), Other(Idle())}, {S::Waiting, S::Waiting}, "no sign of the job yet"},
      {"another connection: the job seen arriving and queued, then gone", {},
       {Other(Idle()), Other(Arriving()), Other(Formats(1)), Other(Idle())},
       {S::Waiting, S::Waiting, S::Waiting, S::Confirmed}, "it has printed the job"},
      {"paper out after the job was taken: the fault, then printed once it clears", {},
       {After(PaperOut(Formats(1))), After(PaperOut(Formats(1))), After(Formats(1)), After(Idle())},
       {S::Fault, S::Fault, S::Waiting, S::Confirmed}, "it has printed the job"},
      {"paper out with nothing held is no confirmation", {},
       {After(PaperOut(Idle()))}, {S::Fault}, "paper out"},
      {"the same, cleared", {},
       {After(PaperOut(Idle())), After(Idle())}, {S::Fault, S::Confirmed}, "it has printed the job"},
      {"another connection: a fault before the job was seen, cleared, is still no sign of it", {},
       {Other(PaperOut(Idle())), Other(Idle())}, {S::Fault, S::Waiting}, "no sign of the job yet"},
      {"another connection: the job seen while paper is out, printed once it clears", {},
       {Other(PaperOut(Formats(1))), Other(Formats(1)), Other(Idle())}, {S::Fault, S::Waiting, S::Confirmed},
       "it has printed the job"},
      {"a label counter that never moves", 100,
       {Other(Idle(), 100), Other(Idle(), 100), Other(Idle(), 100)}, {S::Waiting, S::Waiting, S::Waiting},
       "no sign of the job yet"},
      {"a label counter that moved shows the job", 100,
       {Other(Idle(), 100), Other(Idle(), 101)}, {S::Waiting, S::Confirmed}, "it has printed the job"},
      {"a counter without one from before the job shows nothing", {},
       {Other(Idle(), 7), Other(Idle(), 8)}, {S::Waiting, S::Waiting}, "no sign of the job yet"},
      {"no answer at all", {}, {Silent(), Silent()}, {S::Waiting, S::Waiting}, "no answer"},
      {"silent after it reported the head open: the fault stands", {},
       {After(HeadOpen(Formats(1))), Silent()}, {S::Fault, S::Fault}, "head open (it no longer answers)"},
      {"answering again after the silence", {},
       {After(HeadOpen(Formats(1))), Silent(), After(Labels(1)), Silent()},
       {S::Fault, S::Fault, S::Waiting, S::Waiting}, "no answer"},
      {"a fault that only the extended status tells", {},
       {After(CutterFault(Labels(1)))}, {S::Fault}, "cutter fault"},
      {"confirmed is final", {},
       {After(Idle()), After(PaperOut(Formats(1))), Silent()}, {S::Confirmed, S::Confirmed, S::Confirmed},
       "it has printed the job"},
      {"what it holds, in words", {},
       {After(Formats(2, Arriving()))}, {S::Waiting}, "2 formats in its buffer, a format still arriving"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The loop indexes states by the event's number, so a row with a missing state would read past
    // the end. ASSERT leaves the whole test here, not just the row.
    ASSERT_EQ(c.events.size(), c.states.size());
    // One object lives through the row, because the verdict depends on earlier events: the same
    // idle reading on another connection is Waiting when it comes first and Confirmed after
    // Formats(1).
    TConfirmation confirmation(c.countBefore);
    EXPECT_EQ(confirmation.State(), S::Waiting);
    for (std::size_t i = 0; i < c.events.size(); ++i) {
      const TEvent& e = c.events[i];
      // Silence is passed on as an event of its own and not as an empty reading, since an empty
      // status would look idle and could confirm the job.
      if (e.kind == TEvent::Silent)
        confirmation.NoAnswer();
      else
        confirmation.Read({e.status, e.kind == TEvent::After ? TAnswered::AfterTheJob : TAnswered::Unordered,
                           e.labelCount});
      // Checked after each event, so a confirmation that comes too early fails even if the final
      // state is right.
      EXPECT_EQ(confirmation.State(), c.states[i]) << "after event " << i + 1;
    }
    EXPECT_EQ(confirmation.Reports(), c.reports);
  }
}

}  // namespace
}  // namespace vantrelo
