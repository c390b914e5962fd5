// The conversation with a ZPL printer around a job, over a scripted printer: before the job, a
// printer that reports a fault gets nothing until it is ready (or the time is up); after it, the job
// is confirmed only by an answer that came after the printer read it, and every other ending says
// what the printer reports, within the time, whatever the answers are.
#include "printing/zpl_conversation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_zpl_printer.h"

namespace vantrelo {
namespace {

using namespace std::chrono_literals;

const THostFacts kIdle{};
const THostFacts kPaperOut{0, false, 0, true};
const THostFacts kOneFormat{1};
const THostFacts kPrinting{0, false, 1};
THostFacts With(THostFacts f, bool paperOut) {
  f.paperOut = paperOut;
  return f;
}

// Host answers from a list, one for each question in turn; the last one repeats.
TAnswerScript Hosts(std::vector<std::optional<THostFacts>> list) {
  return [list](int n) -> std::optional<std::string> {
    const auto& f = list[std::min<std::size_t>(static_cast<std::size_t>(n), list.size() - 1)];
    return f ? std::optional<std::string>(HostAnswerOf(*f)) : std::nullopt;
  };
}

// A conversation within 5 seconds, on a clock that moves only when it waits.
struct TTalk {
  TFakeClock clock;
  TPrinterScript script;
  TScriptedPrinter printer{clock, script};
  TConfirmRequest request;
  TCancelToken cancel;
  TPrintProgress progress;
  std::vector<std::string> lines;
  TZplQueryScan job;  // the job's own status questions
  std::unique_ptr<TConfirmWait> wait;
  std::unique_ptr<TZplConversation> talk;

  TTalk() {
    request.time = 5s;
    request.onWait = [this](const std::string& line) { lines.push_back(line); };
  }
  void Start() {
    wait = std::make_unique<TConfirmWait>(request, TPrintControl{&cancel, &progress, &request}, clock.Clock(), clock.Sleep());
    talk = std::make_unique<TZplConversation>(*wait, job);
  }
  // "sent" when the job may go, else what was raised.
  std::string Before() {
    if (!wait) Start();
    try {
      talk->BeforeJob(printer);
      printer.sent.push_back("<job>");
      return "sent";
    } catch (const EPrintCancelled&) {
      return "cancelled";
    } catch (const std::exception& e) {
      return e.what();
    }
  }
  // "confirmed", or what was raised.
  std::string After() {
    try {
      talk->AfterJob(printer);
      return "confirmed";
    } catch (const ENotConfirmed& e) {
      return std::string("not confirmed: ") + e.what();
    } catch (const std::exception& e) {
      return std::string("failed: ") + e.what();
    }
  }
  double Seconds() const { return std::chrono::duration<double>(clock.now - TFakeClock().now).count(); }
};

TEST(ZplConversationBefore, APrinterWithAFaultGetsNothingUntilItIsReady) {
  const struct {
    const char* what;
    std::function<void(TTalk&)> setUp;
    std::string outcome;
    std::vector<std::string> sent;  // what went on the connection, the job as "<job>"
  } cases[] = {
      {"ready", [](TTalk&) {}, "sent", {"~HS~HQES", "<job>"}},
      {"paper out until the time is up",
       [](TTalk& t) { t.script.host = Hosts({kPaperOut}); t.script.extended = [](int) { return ExtendedAnswerOf(1); }; },
       "The printer reports: paper out. Nothing was sent.",
       std::vector<std::string>(5, "~HS~HQES")},
      {"paper out, then put right in time",
       [](TTalk& t) { t.script.host = Hosts({kPaperOut, kPaperOut, kIdle}); },
       "sent",
       {"~HS~HQES", "~HS~HQES", "~HS~HQES", "<job>"}},
      {"an error only the extended status has",
       [](TTalk& t) { t.script.extended = [](int) { return ExtendedAnswerOf(0x8); }; },
       "The printer reports: cutter fault. Nothing was sent.",
       std::vector<std::string>(5, "~HS~HQES")},
      {"a firmware without the extended status is asked the host status alone",
       [](TTalk& t) {
         t.script.host = Hosts({With(kIdle, true), kIdle});
         t.script.extended = [](int) { return std::nullopt; };
       },
       "sent",
       {"~HS~HQES", "~HS", "<job>"}},
      {"no answer at all: the job goes (a head open may silence a printer)",
       [](TTalk& t) { t.script.host = [](int) { return std::nullopt; }; },
       "sent",
       {"~HS~HQES", "<job>"}},
      {"a garbled answer",
       [](TTalk& t) { t.script.host = [](int) { return std::string("\x02" "030,0,0,12#5,000,0,0\x03\r\n"); }; },
       "The printer's answer cannot be read: the first status string has 7 fields where 12 were expected. "
       "Nothing was sent.",
       {"~HS~HQES"}},
      {"an answer cut short as the printer closes",
       [](TTalk& t) {
         t.script.host = [](int) { return HostAnswerOf({}).substr(0, 40); };
         t.script.extended = [](int) { return std::nullopt; };
         t.printer.closeAfterQuestions = false;
       },
       "The printer's answer cannot be read: its answer was not whole 10 seconds after the question. Nothing was "
       "sent.",
       {"~HS~HQES"}},
      {"a slow answer, whole in time",
       [](TTalk& t) { t.script.perByte = 20ms; },
       "sent",
       {"~HS~HQES", "<job>"}},
      {"an answer that never ends",
       [](TTalk& t) { t.script.host = [](int) { return "\x02" + std::string(300, '0'); }; },
       "The printer's answer cannot be read: its answer is longer than any status answer (more than 256 bytes). "
       "Nothing was sent.",
       {"~HS~HQES"}},
      {"a printer that closes the connection when asked",
       [](TTalk& t) { t.printer.closeAfterQuestions = true; },
       "The printer closed the connection when it was asked how it is. Nothing was sent.",
       {"~HS~HQES"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTalk t;
    c.setUp(t);
    EXPECT_EQ(t.Before(), c.outcome);
    EXPECT_EQ(t.printer.sent, c.sent);
    // Every wait ends within the time and the bound of one answer.
    EXPECT_LE(t.Seconds(), 5.0 + 10.0);
  }
}

TEST(ZplConversationBefore, AWaitForTheFaultShowsALineAndACancelSendsNothing) {
  TTalk t;
  t.script.host = Hosts({kPaperOut, kPaperOut, kPaperOut, kIdle});
  EXPECT_EQ(t.Before(), "sent");
  EXPECT_EQ(t.lines, (std::vector<std::string>{"Waiting for the printer to be ready: it reports paper out."}));
  EXPECT_EQ(t.progress.stage.load(), TPrintStage::Sending);  // the wait is over: the job goes

  TTalk stopped;
  stopped.script.host = Hosts({kPaperOut});
  stopped.cancel.Request();
  EXPECT_EQ(stopped.Before(), "cancelled");
  EXPECT_EQ(stopped.printer.sent, (std::vector<std::string>{"~HS~HQES"}));
}

TEST(ZplConversationAfter, OnlyAnAnswerAfterTheJobConfirmsIt) {
  const std::string again = " Do not send it again.";
  const struct {
    const char* what;
    std::vector<std::optional<THostFacts>> hosts;  // the answers to each ~HS, the first before the job
    std::function<void(TTalk&)> setUp;
    std::string outcome;
    bool finished;  // the plain end waited for every byte (no answer came after the job)
  } cases[] = {
      {"printed a while after", {kIdle, kOneFormat, kPrinting, kPrinting, kIdle}, nullptr, "confirmed", false},
      {"a tiny label printed before the first answer", {kIdle, kIdle}, nullptr, "confirmed", false},
      {"a late answer to the question before the job proves nothing",
       {kIdle, kPaperOut},
       [](TTalk& t) {
         t.script.delay = 3500ms;  // the first answer comes after the job went
         t.request.time = 10s;
       },
       "not confirmed: the printer has the job and reports: paper out (it no longer answers). It prints the label "
       "once that is put right; do not send it again.",
       false},
      {"paper out once it has the job",
       {kIdle, With(kOneFormat, true)},
       nullptr,
       "not confirmed: the printer has the job and reports: paper out. It prints the label once that is put "
       "right; do not send it again.",
       false},
      {"a label count that never moves",
       {kIdle, kOneFormat},
       nullptr,
       "not confirmed: the printer has the job and reports: 1 format in its buffer; it has not printed it within 5 "
       "seconds." + again,
       false},
      {"silent once it has the job", {kIdle, std::nullopt}, nullptr,
       "not confirmed: the printer has the job but does not answer whether it printed it." + again, true},
      {"head open, then silent",
       {kIdle, THostFacts{1, false, 0, false, false, true}, std::nullopt},
       nullptr,
       "not confirmed: the printer has the job and reports: head open (it no longer answers). It prints the label "
       "once that is put right; do not send it again.",
       false},
      {"printed once it answers again",
       {kIdle, std::nullopt, std::nullopt, kIdle},
       [](TTalk& t) { t.request.time = 10s; },
       "confirmed",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TTalk t;
    t.script.host = Hosts(c.hosts);
    if (c.setUp) c.setUp(t);
    t.Start();
    t.Before();
    EXPECT_EQ(t.After(), c.outcome);
    EXPECT_EQ(t.printer.finished, c.finished);
    EXPECT_EQ(t.printer.sent.at(1), "<job>");
    for (std::size_t i = 2; i < t.printer.sent.size(); ++i) EXPECT_EQ(t.printer.sent[i], "~HS");
    EXPECT_LE(t.Seconds(), std::chrono::duration<double>(t.request.time).count() + 3.0);
  }
}

// A job may ask the printer itself: the answers to its own questions come before those to ours.
TEST(ZplConversationAfter, TheJobsOwnQuestionsAreAnsweredFirst) {
  {
    TTalk t;
    t.script.host = Hosts({kIdle, kIdle, With(kOneFormat, true)});  // the job's own ~HS, answered mid-job
    t.Start();
    t.Before();
    const std::string job = "^XA^FDone^FS^XZ~HS^XA^FDtwo^FS^XZ";
    t.job.Feed(job);
    t.printer.Send(job);
    EXPECT_EQ(t.After(),
              "not confirmed: the printer has the job and reports: paper out. It prints the label once that is put "
              "right; do not send it again.");
  }
  {
    // A control prefix set to a letter: the job's questions cannot be counted, and an answer after
    // it confirms only once a reading has shown the job.
    TTalk t;
    t.script.host = Hosts({kIdle, kIdle});
    t.Start();
    t.Before();
    t.job.Feed("^XA~CTA^XZ");
    EXPECT_EQ(t.After(),
              "not confirmed: the printer has the job but shows no sign of it: it may have printed it before it was "
              "asked. Do not send it again.");
  }
}

// The window's way: a printer that did not answer before the job cannot be asked, and its job ends
// as one without a confirmation; one that answered is asked as always.
TEST(ZplConversationAfter, OnlyWhereAskableAPrinterThatDidNotAnswerIsNotAsked) {
  TTalk silent;
  silent.request.onlyWhenAskable = true;
  silent.script.host = [](int) { return std::nullopt; };
  silent.Start();
  EXPECT_EQ(silent.Before(), "sent");
  EXPECT_EQ(silent.After(), "confirmed");  // ended without a question
  EXPECT_TRUE(silent.printer.finished);
  EXPECT_EQ(silent.printer.sent, (std::vector<std::string>{"~HS~HQES", "<job>"}));

  TTalk answering;
  answering.request.onlyWhenAskable = true;
  answering.script.host = Hosts({kIdle, With(kOneFormat, true)});
  answering.Start();
  answering.Before();
  EXPECT_TRUE(answering.After().starts_with("not confirmed: the printer has the job and reports: paper out."));
}

TEST(ZplConversationAfter, AnAnswerThatCannotBeReadOrAClosedConnectionEndsTheWait) {
  {
    TTalk t;
    t.script.host = [](int n) -> std::optional<std::string> { return n == 0 ? HostAnswerOf({}) : "\x02?\x03\r\n"; };
    t.Start();
    t.Before();
    EXPECT_EQ(t.After(),
              "not confirmed: the printer has the job but its answer cannot be read: the first status string has 1 "
              "fields where 12 were expected. Do not send it again.");
    EXPECT_TRUE(t.printer.finished);
  }
  {
    TTalk t;
    t.Start();
    t.Before();
    t.printer.closeAfterQuestions = true;
    EXPECT_EQ(t.After(),
              "not confirmed: the printer has the job but closed the connection before it said whether it printed "
              "it. Do not send it again.");
  }
  {
    // Without an answer after the job, the job's plain end decides whether the printer has it.
    TTalk t;
    t.script.host = Hosts({kIdle, std::nullopt});
    t.printer.finishFails = true;
    t.Start();
    t.Before();
    EXPECT_EQ(t.After(), "failed: The network printer did not take the whole job.");
  }
}

TEST(ZplConversationAfter, TheWaitShowsWhatThePrinterReportsAndACancelLeavesTheJobWithIt) {
  TTalk t;
  t.script.host = Hosts({kIdle, kOneFormat, kOneFormat, With(kOneFormat, true)});
  t.Start();
  t.Before();
  EXPECT_TRUE(t.After().starts_with("not confirmed: the printer has the job and reports: paper out."));
  EXPECT_EQ(t.lines, (std::vector<std::string>{"Waiting for the printer to print the job: it reports paper out."}));
  EXPECT_EQ(t.progress.stage.load(), TPrintStage::WaitingPrinted);
  EXPECT_EQ(t.progress.WaitText(), "Waiting for the printer to print the job: it reports paper out.");

  TTalk stopped;
  stopped.script.host = Hosts({kIdle, kOneFormat});
  stopped.Start();
  stopped.Before();
  stopped.cancel.Request();
  EXPECT_EQ(stopped.After(),
            "not confirmed: stopped waiting; the printer has the job and reports: 1 format in its buffer; it prints it "
            "on its own. Do not send it again.");
  EXPECT_FALSE(stopped.printer.finished);
}

// An installed printer: the spooler sends the job on a connection of its own, so each answer comes on
// another connection, perhaps before the printer read the job.
struct TInstalled : TTalk {
  int connections = 0;
  bool refuse = false;
  std::vector<std::unique_ptr<TScriptedPrinter>> opened;
  TChannelOpener Opener() {
    return [this]() -> std::unique_ptr<TPrinterChannel> {
      ++connections;
      if (refuse) throw std::runtime_error("refused");
      return std::make_unique<TScriptedPrinter>(clock, script);
    };
  }
  std::string Printed() {
    Start();
    try {
      AwaitPrintedAt(Opener(), *wait);
      return "confirmed";
    } catch (const ENotConfirmed& e) {
      return std::string("not confirmed: ") + e.what();
    }
  }
};

TEST(ZplConversationInstalled, AReadingOnAnotherConnectionConfirmsOnlyOnceTheJobWasSeen) {
  const std::string again = " Do not send it again.";
  const struct {
    const char* what;
    std::vector<std::optional<THostFacts>> hosts;
    bool refuse;
    std::string outcome;
  } cases[] = {
      {"seen, then gone", {kIdle, kOneFormat, kPrinting, kIdle}, false, "confirmed"},
      {"never seen",
       {kIdle},
       false,
       "not confirmed: the printer has the job but shows no sign of it: it may have printed it before it was asked." +
           again},
      {"seen, then out of paper",
       {kOneFormat, With(kOneFormat, true)},
       false,
       "not confirmed: the printer has the job and reports: paper out. It prints the label once that is put right; "
       "do not send it again."},
      {"not reached", {kIdle}, true, "not confirmed: the printer has the job but does not answer whether it printed it." + again},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TInstalled t;
    t.script.host = Hosts(c.hosts);
    t.refuse = c.refuse;
    EXPECT_EQ(t.Printed(), c.outcome);
    EXPECT_GT(t.connections, 1);
    EXPECT_LE(t.Seconds(), 5.0 + 3.0);
  }
}

// A hot folder asks again about a job it holds: a later wait goes on from what the earlier ones saw.
TEST(ZplConversationInstalled, ALaterWaitGoesOnFromWhatTheEarlierOnesSaw) {
  TTalk first;
  TConfirmTrace trace;
  first.request.trace = &trace;
  first.script.host = Hosts({kIdle, With(kOneFormat, true)});
  ASSERT_EQ(first.Before(), "sent");
  EXPECT_EQ(first.After().rfind("not confirmed: the printer has the job and reports: paper out.", 0), 0u);
  EXPECT_TRUE(trace.jobSeen);  // answered after the job: the printer had read it
  EXPECT_FALSE(trace.confirmed);
  // The label printed before the next wait asked: the first idle answer confirms it only when an
  // earlier wait saw the job.
  for (const bool seen : {true, false}) {
    SCOPED_TRACE(seen ? "seen before" : "never seen");
    TInstalled again;
    TConfirmTrace carried{seen};
    again.request.trace = &carried;
    again.script.host = Hosts({kIdle});
    EXPECT_EQ(again.Printed() == "confirmed", seen);
    EXPECT_EQ(carried.confirmed, seen);
  }
}

}  // namespace
}  // namespace vantrelo
