// Following a job in the spooler's queue after EndDocPrinter, over the fake spooler: each status the
// spooler can report, a job that leaves the queue, one held until the time runs out, a spooler that
// cannot be asked, a cancel, and the lines a longer wait shows.
#include "printing/spooler_job.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_clock.h"
#include "fake_spooler.h"

namespace vantrelo {
namespace {

using namespace std::chrono_literals;
using namespace job_status;

// One answer of the queue about the job, with the status bits and the free text that goes with
// them. Job(0) is a job with no bit set, still in the queue, and must not be confused with kGone.
std::optional<TSpoolerJob> Job(std::uint32_t status, std::string text = {}) { return TSpoolerJob{status, std::move(text)}; }
// An empty optional: the queue no longer knows the job.
const std::optional<TSpoolerJob> kGone;

std::vector<std::optional<TSpoolerJob>> Repeat(int n, const std::optional<TSpoolerJob>& job) {
  return std::vector<std::optional<TSpoolerJob>>(static_cast<std::size_t>(n), job);
}
// Lets the tables below join runs of reports. A braced list cannot be an operand of +, so even a
// single report has to be written as Repeat(1, kGone).
std::vector<std::optional<TSpoolerJob>> operator+(std::vector<std::optional<TSpoolerJob>> a,
                                                   const std::vector<std::optional<TSpoolerJob>>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A document printed to Label1 (the queue's job 7) and the follow of it within 5 seconds.
struct TFollow {
  // Members are built in the order they stand here, so the spooler has to come before the printer
  // that is made from it.
  TFakeSpooler spooler;
  TWinPrinter printer{spooler};
  TFakeClock clock;
  TConfirmRequest request;
  TCancelToken cancel;
  TPrintProgress progress;
  std::vector<std::string> lines;

  // Prints one document right away, so the job exists before Run follows it and a test can still
  // set JobReports in between. The onWait callback holds this, so a TFollow must stay where it was
  // built and not be copied.
  TFollow() {
    spooler.Reported = {LocalPrinter("Label1")};
    request.time = 5s;
    request.onWait = [this](const std::string& line) { lines.push_back(line); };
    printer.SetRawMode(true);
    printer.BeginDoc();
    printer.EndDoc();
  }

  // "handed", or what was raised.
  std::string Run() {
    // Each Run makes a new wait from the request as it is at that moment, so a test may change the
    // time between runs. Clock and sleep are the fake ones.
    TConfirmWait wait(request, {&cancel, &progress, &request}, clock.Clock(), clock.Sleep());
    // Handlers are tried in order, so the one for ENotConfirmed stands before the general one. The
    // prefixes keep apart a job that may still print and one that is lost.
    try {
      FollowSpoolerJob(printer, wait);
      return "handed";
    } catch (const ENotConfirmed& e) {
      return std::string("not confirmed: ") + e.what();
    } catch (const std::exception& e) {
      return std::string("failed: ") + e.what();
    }
  }
};

// Several bits can be set at once, and the rows fix which one decides: complete, paper out, error
// and deleting each win over printing. Lines depend on time: one spooling and one printing report
// show nothing, eight printing reports show one line, and after six of paper out a second line
// follows for the change to printing.
TEST(SpoolerJob, EachStatusTheSpoolerReports) {
  const std::string held = ". It prints once that is put right; do not send it again.";
  const struct {
    const char* what;
    // The queue's answers in order. The last one goes on standing, so a single kPaperOut lasts the
    // full five seconds; an empty list means the job is gone when first asked about.
    std::vector<std::optional<TSpoolerJob>> reports;
    std::string outcome;
    // Compared only for rows that end as handed or failed. Rows that end unconfirmed leave it
    // empty, although the loop expects one line from them.
    std::vector<std::string> lines;
  } cases[] = {
      {"gone at once (the spooler of Wine drops a job as EndDocPrinter uploads it)", {}, "handed", {}},
      {"printed, and kept in the queue", {Job(kPrinted)}, "handed", {}},
      {"sent whole to the printer", {Job(kComplete | kPrinting)}, "handed", {}},
      {"spooled, sent, gone", {Job(kSpooling), Job(kPrinting), kGone}, "handed", {}},
      {"sent for longer than a moment",
       Repeat(8, Job(kPrinting)) + Repeat(1, kGone),
       "handed",
       {"Waiting for the spooler: the job is being sent to the printer."}},
      {"out of paper until it is put right",
       Repeat(6, Job(kPaperOut | kPrinting)) + Repeat(2, Job(kPrinting)) + Repeat(1, kGone),
       "handed",
       {"Waiting for the spooler: it holds the job: paper out.",
        "Waiting for the spooler: the job is being sent to the printer."}},
      {"paper out", {Job(kPaperOut)}, "not confirmed: the job is in the printer's queue, which reports: paper out" + held, {}},
      {"offline", {Job(kOffline)}, "not confirmed: the job is in the printer's queue, which reports: offline" + held, {}},
      {"in error, as the port monitor says",
       {Job(kError | kPrinting, "Door open\r\n")},
       "not confirmed: the job is in the printer's queue, which reports: in error (\"Door open\")" + held,
       {}},
      {"blocked", {Job(kBlocked)}, "not confirmed: the job is in the printer's queue, which reports: blocked" + held, {}},
      {"needing the user",
       {Job(kUserIntervention)},
       "not confirmed: the job is in the printer's queue, which reports: waiting for the user" + held,
       {}},
      {"paused and offline",
       {Job(kPaused | kOffline)},
       "not confirmed: the job is in the printer's queue, which reports: offline and paused" + held,
       {}},
      {"waiting behind other jobs",
       {Job(0)},
       "not confirmed: the job is still in the printer's queue (waiting in the queue) after 5 seconds. Do not send it "
       "again.",
       {}},
      {"deleted by someone",
       {Job(kPrinting), Job(kDeleting | kPrinting)},
       "failed: The job was deleted from the printer's queue before it was sent.",
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFollow f;
    f.spooler.JobReports = c.reports;
    const auto start = f.clock.now;
    EXPECT_EQ(f.Run(), c.outcome);
    if (c.outcome.starts_with("not confirmed")) {
      // Asked until the deadline, and not a moment longer.
      EXPECT_EQ(f.clock.Since(start), 5.0);
      EXPECT_EQ(f.lines.size(), 1u) << "one line for a status that does not change";
    } else {
      EXPECT_EQ(f.lines, c.lines);
    }
    // The job the document became, not any other.
    EXPECT_TRUE(f.spooler.Called("ReadJob 7"));
    EXPECT_FALSE(f.spooler.Called("ReadJob 8"));
  }
}

TEST(SpoolerJob, ASpoolerThatCannotBeAskedOrACancelEndsTheWaitWithTheJobLeftInTheQueue) {
  {
    TFollow f;
    // The question itself fails here. The job has already been handed over, so the outcome is "not
    // confirmed" with a warning against sending it again, not "failed".
    f.spooler.FailReadJob = true;
    EXPECT_EQ(f.Run(),
              "not confirmed: the job is with the spooler, which cannot be asked about it: The RPC server is "
              "unavailable. Do not send it again.");
  }
  {
    TFollow f;
    f.spooler.JobReports = {Job(kPaperOut)};
    // Requested before the wait begins, yet the queue is still asked once: that single answer
    // supplies the "paper out" in the message.
    f.cancel.Request();
    EXPECT_EQ(f.Run(),
              "not confirmed: stopped waiting; the job is in the printer's queue (paper out) and prints on its own. "
              "Do not send it again.");
    EXPECT_EQ(f.spooler.CountCalls("ReadJob 7"), 1);
    // Documents[0] is the one the constructor printed; a cancel ends the waiting and leaves the
    // document alone.
    EXPECT_FALSE(f.spooler.Documents[0].Aborted);
  }
}

TEST(SpoolerJob, TheProgressShowsTheWaitAndTheJobOfEachDocument) {
  TFollow f;
  // One report of trouble, then gone: the wait ends well, and has to put the stage back and clear
  // its text.
  f.spooler.JobReports = {Job(kOffline), kGone};
  EXPECT_EQ(f.Run(), "handed");
  EXPECT_EQ(f.progress.stage.load(), TPrintStage::Sending);  // the wait is over
  EXPECT_EQ(f.progress.WaitText(), "");
  // A second document is another job of the queue.
  f.printer.BeginDoc();
  f.printer.EndDoc();
  EXPECT_EQ(f.printer.JobId(), 8u);
  f.spooler.JobReports = {Job(kOffline)};
  // No time at all still allows one question, so the offline status is known and shown.
  f.request.time = 0s;
  EXPECT_TRUE(f.Run().starts_with("not confirmed"));
  EXPECT_TRUE(f.spooler.Called("ReadJob 8"));
  // After an unconfirmed end the stage and the text stay as the wait left them, unlike after the
  // first run.
  EXPECT_EQ(f.progress.stage.load(), TPrintStage::WaitingPrinted);
  EXPECT_EQ(f.progress.WaitText(), "Waiting for the spooler: it holds the job: offline.");
}

}  // namespace
}  // namespace vantrelo
