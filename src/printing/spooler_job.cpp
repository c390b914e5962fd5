/*
 * Turns a queued job's status bits into a place and a phrase, and polls the queue until the job is
 * handed over or deleted, or the wait ends. FollowSpoolerJob reads the job through the printer
 * object, lets ReadJobStatus judge it, then returns, throws, or shows the phrase and pauses before
 * another look. No reading is kept between looks, so a message carries the latest one.
 */
#include "printing/spooler_job.h"

#include <stdexcept>
#include <vector>

namespace vantrelo {

namespace {

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The separator goes before each word but the first: three words give "paper out, offline and
    // in error".
    if (i > 0) text += i + 1 == words.size() ? " and " : ", ";
    text += words[i];
  }
  return text;
}

// What the port monitor or the driver says of a job, for a message: quoted on one line, at most
// 80 characters.
std::string Quoted(const std::string& text) {
  std::string shown;
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and would be
  // blanked like control characters.
  for (char c : text) shown += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  // 77 characters and three dots make 80; the quotes come on top.
  if (shown.size() > 80) shown = shown.substr(0, 77) + "...";
  return "\"" + shown + "\"";
}

// A reason as the system writes it ("The RPC server is unavailable."), without its full stop.
std::string WithoutStop(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

}  // namespace

TJobReading ReadJobStatus(const std::optional<TSpoolerJob>& job) {
  using namespace job_status;
  if (!job) return {TJobPlace::Handed, "handed to the printer"};
  const std::uint32_t s = job->Status;
  TJobReading reading;
  // The order of the tests decides when several bits are set: 0x180, printed and deleted, reads as
  // handed over, so removing a finished job is not taken for a loss.
  if (s & (kPrinted | kComplete)) {
    reading = {TJobPlace::Handed, "handed to the printer"};
  } else if (s & (kDeleting | kDeleted)) {
    reading = {TJobPlace::Deleted, "being deleted"};
  } else {
    std::vector<std::string> held;
    if (s & kPaperOut) held.push_back("paper out");
    if (s & kOffline) held.push_back("offline");
    if (s & kError) held.push_back("in error");
    if (s & kBlocked) held.push_back("blocked");
    if (s & kUserIntervention) held.push_back("waiting for the user");
    if (s & kPaused) held.push_back("paused");
    if (!held.empty()) {
      reading = {TJobPlace::Held, Joined(held)};
    } else {
      reading.place = TJobPlace::Queued;
      // Restart outranks printing: 0x810 reads "to be sent again". With none of the tested bits
      // set, the job is just waiting.
      reading.text = (s & kRestart)    ? "to be sent again"
                     : (s & kPrinting) ? "being sent to the printer"
                     : (s & kSpooling) ? "being spooled"
                                       : "waiting in the queue";
    }
  }
  // A blank status text is left out, as it would add only empty quotes.
  if (reading.place != TJobPlace::Handed && job->StatusText.find_first_not_of(" \t\r\n") != std::string::npos)
    reading.text += " (" + Quoted(job->StatusText) + ")";
  return reading;
}

void FollowSpoolerJob(TPrinter& printer, TConfirmWait& wait) {
  for (;;) {
    const TResult<std::optional<TSpoolerJob>> job = printer.ReadJob();
    if (!job)
      throw ENotConfirmed("the job is with the spooler, which cannot be asked about it: " +
                          WithoutStop(job.Error().text) + ". Do not send it again.");
    const TJobReading r = ReadJobStatus(job.Value());
    if (r.place == TJobPlace::Handed) {
      wait.Done();
      return;
    }
    if (r.place == TJobPlace::Deleted)
      throw std::runtime_error("The job was deleted from the printer's queue before it was sent.");
    const bool held = r.place == TJobPlace::Held;
    wait.Show(TPrintStage::WaitingPrinted, held ? "Waiting for the spooler: it holds the job: " + r.text + "."
                                                : "Waiting for the spooler: the job is " + r.text + ".");
    // Cancel and expiry are tested after the reading, so a job found handed over on the last look
    // still counts as done. Cancel wins when both hold.
    if (wait.Cancelled())
      throw ENotConfirmed("stopped waiting; the job is in the printer's queue (" + r.text +
                          ") and prints on its own. Do not send it again.");
    if (wait.Expired())
      throw ENotConfirmed(held ? "the job is in the printer's queue, which reports: " + r.text +
                                     ". It prints once that is put right; do not send it again."
                               : "the job is still in the printer's queue (" + r.text + ") after " +
                                     SecondsText(wait.Request().time) + ". Do not send it again.");
    wait.Pause(wait.Timings().spoolerPoll);
  }
}

}  // namespace vantrelo
