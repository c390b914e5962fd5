// Asking a ZPL printer how it is: which jobs may be followed by a status query, the printer's
// answers to ~HS and ~HQES read as untrusted input, and what they say in words. A status query
// sent to a printer of another language would be printed as text, so only a job whose first
// command is ZPL is ever followed by one. Portable: tested natively with the bytes printers send.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vantrelo {

// The queries as sent: the host status (three strings) and the extended status (error and
// warning bits). Both are control commands: the printer acts on them when its parser reaches
// them, in order with the bytes before them on the same connection.
inline constexpr std::string_view kHostStatusQuery = "~HS";
inline constexpr std::string_view kExtendedStatusQuery = "~HQES";

// True when the first command of a job is ZPL: after an optional UTF-8 byte order mark and blanks
// (space, tab, CR, LF), a caret or tilde followed by an upper-case letter and an upper-case letter
// or digit (^XA, ~DG, ^FX), or the preamble with which ZPL print drivers reset the prefixes
// ("CT~~CD,~CC^~CT~"). Conservative: anything else is not ZPL, lower-case commands included. A
// job may change its caret and tilde (^CC, ~CC, ^CT, ~CT); such a job is still found by its first
// command, but a query after it may not be understood: it then gets no answer, never a wrong one.
bool IsZplJob(std::string_view firstBytes);

// What a job itself asks the printer, counted as its bytes go by (in pieces of any size): a job
// may hold status questions of its own, whose answers come on its connection before those to the
// questions after it. Counted generously: "HS" after any byte that is no letter or digit is a host
// status question (the control prefix can be changed), and a prefix changed to a letter or a digit
// makes the job's questions uncountable. Counting one too many only makes an answer look older
// than it is, which never confirms a job too early.
class TZplQueryScan {
 public:
  void Feed(std::string_view bytes);
  int HostQuestions() const { return hostQuestions_; }
  // The job sets a control or format prefix that the count cannot follow.
  bool Uncountable() const { return uncountable_; }

 private:
  char before_[3] = {'\n', '\n', '\n'};  // the last three bytes, the latest last
  int hostQuestions_ = 0;
  bool uncountable_ = false;
};

// The three strings of a ~HS answer, field by field, as the ZPL programming guide lays them out:
// 1 `aaa,b,c,dddd,eee,f,g,h,iii,j,k,l`, 2 `mmm,n,o,p,q,r,s,t,uuuuuuuu,v,www`, 3 `xxxx,y`.
struct THostStatus {
  unsigned communicationSettings = 0;
  bool paperOut = false;
  bool paused = false;
  unsigned labelLength = 0;  // dots
  unsigned formatsInBuffer = 0;
  bool bufferFull = false;
  bool diagnosticMode = false;
  bool partialFormat = false;
  bool corruptRam = false;
  bool underTemperature = false;
  bool overTemperature = false;

  unsigned functionSettings = 0;
  bool headUp = false;
  bool ribbonOut = false;
  bool thermalTransfer = false;
  unsigned printMode = 0;
  unsigned printWidthMode = 0;
  bool labelWaiting = false;
  std::uint32_t labelsRemaining = 0;  // in the batch being printed
  bool formatWhilePrinting = false;
  unsigned graphicsStored = 0;

  unsigned password = 0;
  bool staticRam = false;

  bool operator==(const THostStatus&) const = default;
};

// A ~HQES answer: each line's flag and its two groups of bits, the first group as the high 32 bits.
struct TExtendedStatus {
  bool errorFlag = false;
  std::uint64_t errors = 0;
  bool warningFlag = false;
  std::uint64_t warnings = 0;

  bool operator==(const TExtendedStatus&) const = default;
};

// The error bits of ~HQES that have words of their own.
namespace zpl_error {
inline constexpr std::uint64_t kMediaOut = 0x1;
inline constexpr std::uint64_t kRibbonOut = 0x2;
inline constexpr std::uint64_t kHeadOpen = 0x4;
inline constexpr std::uint64_t kCutterFault = 0x8;
inline constexpr std::uint64_t kHeadOverTemperature = 0x10;
inline constexpr std::uint64_t kMotorOverTemperature = 0x20;
inline constexpr std::uint64_t kBadHeadElement = 0x40;
inline constexpr std::uint64_t kHeadDetectionError = 0x80;
}  // namespace zpl_error

using TStatusAnswer = std::variant<THostStatus, TExtendedStatus>;

// Reads the printer's answers from the bytes as they arrive, in any pieces. Answers are framed
// `<STX>...<ETX>`, each followed by CR LF; CR and LF between them are taken, anything else outside
// an answer, a malformed field, an answer beyond the longest one documented, an extended status
// between the strings of a host status, or more answers than were taken is an error that ends
// the reading for good. What it holds is bounded whatever it is fed.
class TStatusReader {
 public:
  // The longest answer taken (a ~HQES answer is about 100 bytes), the CR and LF taken between two
  // answers, and the answers read but not yet taken.
  static constexpr std::size_t kMaxAnswerBytes = 256;
  static constexpr std::size_t kMaxGapBytes = 64;
  static constexpr std::size_t kMaxWaitingAnswers = 8;

  // Takes more bytes; false once the answers cannot be read (Error() says why).
  bool Feed(std::string_view bytes);
  // The printer closed the connection: an answer cut short is an error.
  void End();
  // The next whole answer, in the order the printer gave them.
  std::optional<TStatusAnswer> Next();

  bool Failed() const { return !error_.empty(); }
  // Why the answers cannot be read, for "The printer's answer cannot be read: <error>."
  const std::string& Error() const { return error_; }
  // Part of an answer has come and the rest has not.
  bool InAnswer() const { return inFrame_ || stringsRead_ > 0; }

 private:
  void Fail(std::string error);
  void TakeFrame();

  std::string frame_;
  bool inFrame_ = false;
  std::size_t gap_ = 0;
  int stringsRead_ = 0;  // strings of a host status read so far
  THostStatus host_;
  std::deque<TStatusAnswer> answers_;
  std::string error_;
};

// The facts about a printer that tell whether it can print and whether it still holds a job, from
// a ~HS answer and, where the printer answered it, ~HQES.
struct TPrinterStatus {
  bool paperOut = false;
  bool ribbonOut = false;
  bool headOpen = false;
  bool paused = false;
  bool diagnosticMode = false;
  bool corruptRam = false;
  bool underTemperature = false;
  bool overTemperature = false;
  bool errorFlag = false;     // ~HQES: the printer says it has an error
  std::uint64_t errors = 0;   // ~HQES error bits (zpl_error)

  unsigned formatsInBuffer = 0;
  bool partialFormat = false;
  std::uint32_t labelsRemaining = 0;

  // It reports something that stops it printing.
  bool HasFault() const;
  // It holds a format or labels still to print.
  bool HoldsWork() const { return formatsInBuffer > 0 || partialFormat || labelsRemaining > 0; }
};

TPrinterStatus PrinterStatus(const THostStatus& host, const std::optional<TExtendedStatus>& extended = std::nullopt);

// The faults in words, for "The printer reports: <text>.": "paper out", "paper out and head
// open", "ribbon out, head open and paused", "an error the printer reports (code 0x100)"; empty
// when there is none.
std::string FaultText(const TPrinterStatus& status);

// What the printer still holds: "1 format in its buffer", "a format still arriving", "3 labels
// still to print", joined by commas; empty when it holds nothing.
std::string WorkText(const TPrinterStatus& status);

}  // namespace vantrelo
