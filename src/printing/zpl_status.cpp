/*
 * Reads what a ZPL printer says of itself and puts it into words, and looks through job bytes for
 * what matters to that. TStatusReader cuts the incoming bytes into frames, checks each one
 * strictly and queues whole answers, which Next hands out in the order they came; one bad byte or
 * field ends the reading for good. PrinterStatus then merges a host status with an extended one,
 * if there is one, and FaultText and WorkText describe the result. Apart from this, IsZplJob
 * recognises a job by its opening and TZplQueryScan counts the status questions inside it.
 */
#include "printing/zpl_status.h"

#include <array>
#include <cstdio>
#include <vector>

namespace vantrelo {

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string ByteText(char c) {
  char text[8];
  // The cast keeps a byte above 0x7F from being widened with its sign where char is signed: 0xE9
  // would become 0xFFFFFFE9 and be cut off by the buffer.
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned char>(c));
  return text;
}

std::string HexText(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// Text from the printer for a message: quoted, at most 16 characters, line ends shown as \r and \n
// (an answer holds no other control character).
std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text.substr(0, 16)) quoted += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
  return quoted + (text.size() > 16 ? "...\"" : "\"");
}

// One field of a host status string: a number of at most `digits` digits, or a flag (0 or 1).
struct TField {
  const char* name;
  unsigned digits;  // 0: a flag
};

// The documented widths; the label length may take a fifth digit, as ^LL allows 32000 dots.
constexpr std::array<TField, 12> kString1 = {{{"communication settings", 3},
                                              {"paper out", 0},
                                              {"pause", 0},
                                              {"label length", 5},
                                              {"formats in the receive buffer", 3},
                                              {"buffer full", 0},
                                              {"diagnostic mode", 0},
                                              {"partial format", 0},
                                              {"unused", 3},
                                              {"corrupt RAM", 0},
                                              {"under temperature", 0},
                                              {"over temperature", 0}}};
// The entries stand in the order the printer sends them. TakeFrame picks the values by position,
// so moving an entry here means changing its indexes too.
constexpr std::array<TField, 11> kString2 = {{{"function settings", 3},
                                              {"unused", 1},
                                              {"head up", 0},
                                              {"ribbon out", 0},
                                              {"thermal transfer", 0},
                                              {"print mode", 1},
                                              {"print width mode", 1},
                                              {"label waiting", 0},
                                              {"labels remaining in batch", 8},
                                              {"format while printing", 0},
                                              {"graphics stored", 3}}};
constexpr std::array<TField, 2> kString3 = {{{"password", 4}, {"static RAM", 0}}};

const char* const kStringNames[] = {"first", "second", "third"};

// Empty parts are kept: "1,,2" gives three parts and an empty text gives one, so a missing value
// still counts as a field. The parts are views into `text`, which has to outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The values of one host status string, or an error.
template <std::size_t N>
std::string ReadFields(std::string_view text, const std::array<TField, N>& fields, int index,
                       std::array<std::uint32_t, N>& values) {
  const std::vector<std::string_view> parts = Split(text, ',');
  const std::string which = std::string("the ") + kStringNames[index] + " status string";
  if (parts.size() != N)
    return which + " has " + std::to_string(parts.size()) + " fields where " + std::to_string(N) + " were expected";
  for (std::size_t i = 0; i < N; ++i) {
    const std::string_view part = parts[i];
    const TField& f = fields[i];
    const std::string what = "field " + std::to_string(i + 1) + " of " + which + " (" + f.name + ") is " + Quoted(part);
    if (f.digits == 0) {
      if (part != "0" && part != "1") return what + ", not 0 or 1";
      values[i] = part == "1";
      continue;
    }
    // An empty field is refused, and so is one that is too long, even if only by leading zeros:
    // "0014" fails where 3 digits are allowed, while "014" is read as 14.
    bool number = !part.empty() && part.size() <= f.digits;
    std::uint32_t value = 0;
    for (std::size_t k = 0; number && k < part.size(); ++k) {
      number = IsDigit(part[k]);
      value = value * 10 + static_cast<std::uint32_t>(part[k] - '0');  // at most 8 digits: no overflow
    }
    if (!number) return what + ", not a number of at most " + std::to_string(f.digits) + " digits";
    values[i] = value;
  }
  return {};
}

// Carriage returns go as well, because ReadExtended splits at \n only and a line ended by \r\n
// keeps its \r.
std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// "ERRORS: <flag> <hex> <hex>" (the label given), or an error.
std::string ReadBits(std::string_view line, std::string_view label, bool& flag, std::uint64_t& bits) {
  std::vector<std::string_view> words;
  // Several spaces in a row make Split return empty parts; dropping them lets the printer align
  // its columns as it likes.
  for (std::string_view w : Split(line, ' '))
    if (!w.empty()) words.push_back(w);
  // The label loses its colon for the message: "ERRORS:" is reported as "the ERRORS line".
  const std::string which = "the " + std::string(label.substr(0, label.size() - 1)) + " line of the extended status";
  if (words.size() != 4 || words[0] != label) return which + " is not \"" + std::string(label) + " <flag> <bits> <bits>\"";
  if (words[1] != "0" && words[1] != "1") return which + " has the flag " + Quoted(words[1]);
  flag = words[1] == "1";
  bits = 0;
  for (int g = 2; g <= 3; ++g) {
    const std::string_view w = words[g];
    if (w.empty() || w.size() > 8) return which + " has a group of bits of " + std::to_string(w.size()) + " digits";
    std::uint64_t group = 0;
    for (char c : w) {
      int v;
      if (IsDigit(c)) v = c - '0';
      else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
      else return which + " has the bits " + Quoted(w) + ", not hexadecimal";
      group = group * 16 + static_cast<std::uint64_t>(v);
    }
    // The first group becomes the high 32 bits: "00000001 00000005" gives 0x100000005. The limit
    // of 8 digits keeps a group from spilling into the other.
    bits = (bits << 32) | group;
  }
  return {};
}

// The text of a ~HQES answer: "PRINTER STATUS", the errors and the warnings, each on its own line.
std::string ReadExtended(std::string_view text, TExtendedStatus& status) {
  std::vector<std::string_view> lines;
  for (std::string_view line : Split(text, '\n')) {
    line = TrimSpaces(line);
    if (!line.empty()) lines.push_back(line);
  }
  if (lines.size() != 3) return "the extended status has " + std::to_string(lines.size()) + " lines where 3 were expected";
  if (lines[0] != "PRINTER STATUS") return "the extended status does not begin with \"PRINTER STATUS\"";
  if (std::string error = ReadBits(lines[1], "ERRORS:", status.errorFlag, status.errors); !error.empty()) return error;
  return ReadBits(lines[2], "WARNINGS:", status.warningFlag, status.warnings);
}

// Only chooses the parser. A frame that starts this way and then goes wrong is reported by
// ReadExtended as a bad extended status, not as a host status with the wrong number of fields.
bool IsExtended(std::string_view frame) {
  while (!frame.empty() && (frame.front() == '\r' || frame.front() == '\n' || frame.front() == ' '))
    frame.remove_prefix(1);
  return frame.starts_with("PRINTER STATUS");
}

}  // namespace

bool IsZplJob(std::string_view b) {
  if (b.starts_with("\xEF\xBB\xBF")) b.remove_prefix(3);
  while (!b.empty() && (b.front() == ' ' || b.front() == '\t' || b.front() == '\r' || b.front() == '\n'))
    b.remove_prefix(1);
  // This opening has to be matched whole: it begins with a letter, which the test below refuses.
  if (b.starts_with("CT~~CD,~CC^~CT~")) return true;
  // A prefix, a capital, then a capital or a digit: "^XA" and "^A0" pass, "^xa" and "^ XA" do not.
  // The size is tested first, so the indexes stay in range.
  return b.size() >= 3 && (b[0] == '^' || b[0] == '~') && IsUpper(b[1]) && (IsUpper(b[2]) || IsDigit(b[2]));
}

void TZplQueryScan::Feed(std::string_view bytes) {
  // Whatever is neither a letter nor a digit may be a prefix, since a job can change its own. With
  // a letter or digit as prefix, a question would look like plain text to this test, hence
  // uncountable_, which nothing here clears again.
  auto alnum = [](char c) { return IsUpper(c) || IsDigit(c) || (c >= 'a' && c <= 'z'); };
  for (char c : bytes) {
    const char w0 = before_[0], w1 = before_[1], w2 = before_[2];  // ... w0 w1 w2 c
    const auto is = [](char x, char upper) { return x == upper || x == upper - 'A' + 'a'; };  // either case
    if (is(w2, 'H') && is(c, 'S') && !alnum(w1)) ++hostQuestions_;  // "<prefix>HS"
    // "<prefix>CT<x>", "<prefix>CC<x>": a prefix set to a letter or a digit
    if (is(w1, 'C') && (is(w2, 'T') || is(w2, 'C')) && !alnum(w0) && alnum(c)) uncountable_ = true;
    // The last three bytes outlive the call, so a command cut by a block border is still found:
    // "~H" at the end of one block and "S" at the start of the next count as one question.
    before_[0] = w1;
    before_[1] = w2;
    before_[2] = c;
  }
}

// The first error is kept, as later ones may only follow from it. Answers not yet taken are
// dropped too, so a caller that wants them must empty Next before it feeds more bytes.
void TStatusReader::Fail(std::string error) {
  if (error_.empty()) error_ = std::move(error);
  frame_.clear();
  frame_.shrink_to_fit();
  answers_.clear();
}

// A frame may be spread over several calls, since inFrame_ and frame_ carry over. Bytes after a
// failure are ignored, including the rest of the same block.
bool TStatusReader::Feed(std::string_view bytes) {
  for (char c : bytes) {
    if (Failed()) return false;
    if (!inFrame_) {
      if (c == kStx) {
        inFrame_ = true;
        frame_.clear();
        gap_ = 0;
      } else if (c == '\r' || c == '\n') {
        // Line ends between answers are allowed up to kMaxGapBytes, and the count starts anew with
        // each frame. Without a limit, a device sending nothing but line ends would never be
        // refused.
        if (++gap_ > kMaxGapBytes) Fail("it sends line ends without an answer");
      } else {
        Fail("it sent a byte that is no part of a status answer (" + ByteText(c) + ")");
      }
      continue;
    }
    if (c == kEtx) {
      inFrame_ = false;
      TakeFrame();
    } else if (c == kStx) {
      Fail("an answer began inside another");
    } else if (c != '\r' && c != '\n' && (c < 0x20 || c > 0x7E)) {
      // Where char is signed, bytes above 0x7F are negative and caught by the lower bound;
      // elsewhere the upper bound catches them.
      Fail("its answer holds a byte that no status answer has (" + ByteText(c) + ")");
    } else if (frame_.size() == kMaxAnswerBytes) {
      // Tested before the byte is added, so a frame of exactly kMaxAnswerBytes still passes if its
      // end follows.
      Fail("its answer is longer than any status answer (more than " + std::to_string(kMaxAnswerBytes) + " bytes)");
    } else {
      frame_ += c;
    }
  }
  return !Failed();
}

// Takes one complete frame. An extended status is one frame, but a host status is three, so
// stringsRead_ and host_ keep the half-built answer between calls, and it is queued only with its
// third string.
void TStatusReader::TakeFrame() {
  // Checked before the frame is looked at, so the queue never grows beyond the limit, and even the
  // first string of a further host status fails.
  if (answers_.size() == kMaxWaitingAnswers) {
    Fail("it sent more answers than were asked for");
    return;
  }
  if (IsExtended(frame_)) {
    if (stringsRead_ > 0) {
      Fail("an extended status came between the strings of a host status");
      return;
    }
    TExtendedStatus status;
    if (std::string error = ReadExtended(frame_, status); !error.empty()) {
      Fail(error);
      return;
    }
    answers_.emplace_back(status);
    return;
  }
  std::string error;
  THostStatus& h = host_;
  if (stringsRead_ == 0) {
    std::array<std::uint32_t, 12> v{};
    error = ReadFields(frame_, kString1, 0, v);
    // Clears what the previous host status left in host_. If the string was bad, the values copied
    // below do no harm: Fail follows and nothing is queued.
    h = {};
    h.communicationSettings = v[0];
    h.paperOut = v[1];
    h.paused = v[2];
    h.labelLength = v[3];
    h.formatsInBuffer = v[4];
    h.bufferFull = v[5];
    h.diagnosticMode = v[6];
    h.partialFormat = v[7];
    h.corruptRam = v[9];
    h.underTemperature = v[10];
    h.overTemperature = v[11];
  } else if (stringsRead_ == 1) {
    std::array<std::uint32_t, 11> v{};
    error = ReadFields(frame_, kString2, 1, v);
    h.functionSettings = v[0];
    h.headUp = v[2];
    h.ribbonOut = v[3];
    h.thermalTransfer = v[4];
    h.printMode = v[5];
    h.printWidthMode = v[6];
    h.labelWaiting = v[7];
    h.labelsRemaining = v[8];
    h.formatWhilePrinting = v[9];
    h.graphicsStored = v[10];
  } else {
    std::array<std::uint32_t, 2> v{};
    error = ReadFields(frame_, kString3, 2, v);
    h.password = v[0];
    h.staticRam = v[1];
  }
  if (!error.empty()) {
    Fail(error);
    return;
  }
  // Counts 1, 2, 3; at 3 it goes back to 0, so the next host frame is read as a first string
  // again.
  if (++stringsRead_ == 3) {
    stringsRead_ = 0;
    answers_.emplace_back(h);
  }
}

// For a connection that has ended: a half-received answer becomes an error, while an end between
// answers is none. TStatusSession::Read tells Unreadable from Closed by this.
void TStatusReader::End() {
  if (!Failed() && InAnswer()) Fail("its answer ended part-way");
}

std::optional<TStatusAnswer> TStatusReader::Next() {
  if (answers_.empty()) return std::nullopt;
  TStatusAnswer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

// The flag and the bits of the extended status each suffice alone. A full buffer or a warning is
// no fault, so neither holds a job back.
bool TPrinterStatus::HasFault() const {
  return paperOut || ribbonOut || headOpen || paused || diagnosticMode || corruptRam || underTemperature ||
         overTemperature || errorFlag || errors != 0;
}

TPrinterStatus PrinterStatus(const THostStatus& host, const std::optional<TExtendedStatus>& extended) {
  TPrinterStatus s;
  s.paperOut = host.paperOut;
  s.ribbonOut = host.ribbonOut;
  s.headOpen = host.headUp;
  s.paused = host.paused;
  s.diagnosticMode = host.diagnosticMode;
  s.corruptRam = host.corruptRam;
  s.underTemperature = host.underTemperature;
  s.overTemperature = host.overTemperature;
  s.formatsInBuffer = host.formatsInBuffer;
  s.partialFormat = host.partialFormat;
  s.labelsRemaining = host.labelsRemaining;
  // Without an extended status the error fields keep their defaults, and faults come from the host
  // flags alone.
  if (extended) {
    s.errorFlag = extended->errorFlag;
    s.errors = extended->errors;
  }
  return s;
}

namespace {

// `last` goes before the final item only: with " and ", three items read "paper out, head open and
// paused".
std::string JoinWords(const std::vector<std::string>& words, const char* last) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? last : ", ";
    text += words[i];
  }
  return text;
}

}  // namespace

// Names each fault once, even if the host status and the extended one both report it.
std::string FaultText(const TPrinterStatus& s) {
  using namespace zpl_error;
  std::vector<std::string> words;
  std::uint64_t bits = s.errors;
  // Each named bit is struck from `bits`, so what remains at the end is what no line here names. A
  // `bit` of 0 marks a fault looked up in the host status only.
  auto fact = [&](bool on, std::uint64_t bit, const char* text) {
    if (on || (bits & bit) != 0) words.push_back(text);
    bits &= ~bit;
  };
  fact(s.paperOut, kMediaOut, "paper out");
  fact(s.ribbonOut, kRibbonOut, "ribbon out");
  fact(s.headOpen, kHeadOpen, "head open");
  fact(s.paused, 0, "paused");
  fact(false, kCutterFault, "cutter fault");
  fact(s.overTemperature, kHeadOverTemperature, "printhead over temperature");
  fact(false, kMotorOverTemperature, "motor over temperature");
  fact(false, kBadHeadElement, "bad printhead element");
  fact(false, kHeadDetectionError, "printhead detection error");
  fact(s.underTemperature, 0, "printhead too cold");
  fact(s.corruptRam, 0, "corrupt memory");
  fact(s.diagnosticMode, 0, "in diagnostic mode");
  // Errors without a name are shown as one hexadecimal code. The bare error flag is mentioned only
  // if nothing else was found, so a fault known by that flag alone still gets a text.
  if (bits != 0)
    words.push_back("an error the printer reports (code " + HexText(bits) + ")");
  else if (s.errorFlag && words.empty())
    words.push_back("an error the printer reports");
  return JoinWords(words, " and ");
}

// One format in the buffer and three labels left give "1 format in its buffer, 3 labels still to
// print"; with no work held the text is empty.
std::string WorkText(const TPrinterStatus& s) {
  std::vector<std::string> words;
  if (s.formatsInBuffer > 0)
    words.push_back(std::to_string(s.formatsInBuffer) + (s.formatsInBuffer == 1 ? " format" : " formats") +
                    " in its buffer");
  if (s.partialFormat) words.push_back("a format still arriving");
  if (s.labelsRemaining > 0)
    words.push_back(std::to_string(s.labelsRemaining) + (s.labelsRemaining == 1 ? " label" : " labels") +
                    " still to print");
  return JoinWords(words, ", ");
}

}  // namespace vantrelo
