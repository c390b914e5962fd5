// Any bytes as a printer's answers to ~HS and ~HQES: split into pieces anywhere (the first byte
// picks the splits), they give the same answers and the same error as fed whole; every value
// stays within its field's width; and the answers, read one after another on another connection,
// never confirm a job that no answer showed; an error is one line of text. The same bytes as a job:
// its own status questions are counted alike whole and in pieces.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "printing/zpl_confirmation.h"
#include "printing/zpl_status.h"

using namespace vantrelo;

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "property violated: %s\n", what);
    abort();
  }
}

std::vector<TStatusAnswer> Drain(TStatusReader& reader) {
  std::vector<TStatusAnswer> answers;
  while (auto a = reader.Next()) answers.push_back(*a);
  return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned splits = data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  (void)IsZplJob(bytes);

  TStatusReader whole;
  whole.Feed(bytes);
  whole.End();
  const std::vector<TStatusAnswer> answers = Drain(whole);
  Check(whole.Failed() || !whole.InAnswer(), "an answer cut short at the end is an error");

  // The same bytes in pieces of 1 to 8 bytes, the sizes cycling from the first byte.
  TStatusReader pieces;
  std::uint32_t state = splits * 2654435761u + 1;
  for (std::size_t at = 0; at < bytes.size();) {
    state = state * 1103515245u + 12345u;
    const std::size_t n = 1 + (state >> 16) % 8;
    pieces.Feed(bytes.substr(at, n));
    at += n;
  }
  pieces.End();
  Check(Drain(pieces) == answers, "the same answers in pieces as whole");
  Check(pieces.Error() == whole.Error(), "the same error in pieces as whole");

  TZplQueryScan scanWhole, scanPieces;
  scanWhole.Feed(bytes);
  for (std::size_t at = 0, n = 1 + splits % 7; at < bytes.size(); at += n) scanPieces.Feed(bytes.substr(at, n));
  Check(scanWhole.HostQuestions() == scanPieces.HostQuestions() && scanWhole.Uncountable() == scanPieces.Uncountable(),
        "a job's questions counted alike whole and in pieces");
  Check(scanWhole.HostQuestions() <= static_cast<int>(bytes.size() / 2), "at most a question for every two bytes");
  Check(whole.Failed() || answers.size() <= TStatusReader::kMaxWaitingAnswers, "at most the waiting answers");
  for (char c : whole.Error()) Check(c >= 0x20 && c <= 0x7E, "an error is one line of printable text");

  TConfirmation other;
  bool shown = false;
  for (const TStatusAnswer& answer : answers) {
    if (const auto* h = std::get_if<THostStatus>(&answer)) {
      Check(h->communicationSettings <= 999 && h->labelLength <= 99999 && h->formatsInBuffer <= 999 &&
                h->functionSettings <= 999 && h->printMode <= 9 && h->printWidthMode <= 9 &&
                h->labelsRemaining <= 99999999 && h->graphicsStored <= 999 && h->password <= 9999,
            "values within their fields' widths");
      const TPrinterStatus status = PrinterStatus(*h);
      Check(status.HasFault() == !FaultText(status).empty(), "a fault has words");
      Check(status.HoldsWork() == !WorkText(status).empty(), "held work has words");
      shown = shown || status.HoldsWork();
      other.Read({status, TAnswered::Unordered, std::nullopt});
      Check(shown || other.State() != TConfirmState::Confirmed, "no confirmation without the job shown");
    } else {
      const auto& e = std::get<TExtendedStatus>(answer);
      TPrinterStatus status;
      status.errorFlag = e.errorFlag;
      status.errors = e.errors;
      Check(status.HasFault() == !FaultText(status).empty(), "an extended fault has words");
    }
  }
  return 0;
}
