// The ZPL status answers as a printer sends them and as a broken or hostile one might: which jobs
// may be asked about, each field in its place, any split of the bytes, every malformed answer a
// clear error within a bound, and the faults in words.
#include "printing/zpl_status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrelo {
namespace {

// An answer's text stands between these two. The end mark carries the line end with it, so strings
// framed one after another have line ends between them that belong to no string.
const std::string kStx = "\x02", kEtx = "\x03\r\n";
// The three strings have 12, 11 and 2 fields and together describe a printer without a fault or
// held work. Some fields are not zero, which shows that a nonzero field alone is no fault.
const std::string kString1 = "030,0,0,1245,000,0,0,0,000,0,0,0";
const std::string kString2 = "001,0,0,0,1,2,6,0,00000000,1,000";
const std::string kString3 = "1234,0";

std::string Frame(const std::string& text) { return kStx + text + kEtx; }
// The defaults let a test replace one string and keep the others well formed, so an error can only
// come from the string it changed.
std::string HostAnswer(const std::string& s1 = kString1, const std::string& s2 = kString2,
                       const std::string& s3 = kString3) {
  return Frame(s1) + Frame(s2) + Frame(s3);
}
// Each argument is a flag and two groups of hex bits, as in "1 00000000 00000005". The warnings
// default to none, so most callers give only the errors.
std::string ExtendedAnswer(const std::string& errors, const std::string& warnings = "0 00000000 00000000") {
  return Frame("\r\n  PRINTER STATUS\r\n   ERRORS:         " + errors + "\r\n   WARNINGS:       " + warnings + "\r\n");
}

// Takes the reader by reference and empties it, so the caller can still ask the same reader for
// its error afterwards.
std::vector<TStatusAnswer> ReadAll(TStatusReader& reader) {
  std::vector<TStatusAnswer> answers;
  while (auto a = reader.Next()) answers.push_back(*a);
  return answers;
}

// Fed whole, and fed one byte at a time: the same answers, the same error.
std::vector<TStatusAnswer> Read(const std::string& bytes, std::string* error = nullptr) {
  // Two readers, because each keeps the unfinished part of an answer between calls; sharing one
  // would mix the two ways of feeding.
  TStatusReader whole, bytewise;
  whole.Feed(bytes);
  // The view covers the loop's own variable and is valid only during this call, so the reader has
  // to take the byte before Feed returns.
  for (char c : bytes) bytewise.Feed(std::string_view(&c, 1));
  std::vector<TStatusAnswer> answers = ReadAll(whole);
  // Holds for malformed input too: where the bytes are cut must change neither the answers given
  // out nor the error text.
  EXPECT_EQ(ReadAll(bytewise), answers);
  EXPECT_EQ(bytewise.Error(), whole.Error());
  if (error) *error = whole.Error();
  return answers;
}

// For input that must be exactly one good host status. It returns a value, so ASSERT, which needs
// a void function, cannot be used: a failure is recorded and a default status returned, and the
// calling test goes on.
THostStatus ReadHost(const std::string& bytes) {
  std::string error;
  std::vector<TStatusAnswer> answers = Read(bytes, &error);
  EXPECT_EQ(error, "");
  // The count is tested first, so answers[0] is not touched when nothing was read, and the type
  // before std::get, which would throw on an extended status.
  if (answers.size() != 1 || !std::holds_alternative<THostStatus>(answers[0])) {
    ADD_FAILURE() << "no single host status";
    return {};
  }
  return std::get<THostStatus>(answers[0]);
}

// The job's own status questions, however its bytes are cut: one too many is safe, one too few is
// not.
TEST(ZplJob, TheJobsOwnStatusQuestionsAreCounted) {
  // Worked row: "~HS~HQES^XA^XZ~hs" counts 2, since lower case counts and ~HQES is another
  // question. In the FISHSTICKS row the "HS" inside the word follows a letter and is not counted;
  // only the one after the blank is.
  const struct {
    std::string bytes;
    int questions;
    // When set, the number of questions means nothing: the rows expect 0 there although "AHS" may
    // be a question under the new prefix.
    bool uncountable;
  } cases[] = {
      {"^XA^FDlabel^FS^XZ", 0, false},
      {"^XA^FDlabel^FS^XZ~HS", 1, false},
      {"~HS~HQES^XA^XZ~hs", 2, false},
      {"^XA^FDFISHSTICKS HS^FS^XZ", 1, false},   // "HS" after a blank: counted, to be safe
      {"CT~~CD,~CC^~CT~^XA~HS^XZ", 1, false},    // the drivers' preamble keeps the prefixes
      {"^XA^CT+^XZ+HS", 1, false},               // another prefix that is no letter: still counted
      {"^XA~CTA^XZAHS", 0, true},                // a letter as the prefix: not countable
      {"^XA^ccz^XZ", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    TZplQueryScan whole, bytewise;
    whole.Feed(c.bytes);
    // A question or a change of prefix is now spread over several calls, so the scan must remember
    // what it has seen between them.
    for (char b : c.bytes) bytewise.Feed(std::string_view(&b, 1));
    EXPECT_EQ(whole.HostQuestions(), c.questions);
    EXPECT_EQ(whole.Uncountable(), c.uncountable);
    EXPECT_EQ(bytewise.HostQuestions(), c.questions);
    EXPECT_EQ(bytewise.Uncountable(), c.uncountable);
  }
}

// Blanks and a single byte order mark may come first; then a command in capitals has to follow at
// once. Text before it rules the job out even if ^XA comes later, as in "x^XA", and so does a
// command that is cut short, as in "^X".
TEST(ZplJob, OnlyAJobWhoseFirstCommandIsZplMayBeAsked) {
  const struct {
    // Some literals are split in two because a \x escape takes in every hex digit after it: "\x1b"
    // "C" is two characters, while "\x1bC" would be one value too large for a char.
    std::string bytes;
    bool zpl;
  } cases[] = {
      {"^XA^FO50,50^ADN,36,20^FDHello^FS^XZ", true},
      {"\r\n  \t^XA", true},
      {"\xEF\xBB\xBF^XA", true},
      {"~DGR:LOGO.GRF,00080,010,", true},
      {"^FX a comment first\n^XA", true},
      {"^A0N,50", true},
      {"CT~~CD,~CC^~CT~\r\n^XA~TA000^XZ", true},
      {"\xEF\xBB\xBF\xEF\xBB\xBF^XA", false},  // a second mark is no blank
      {"^xa^xz", false},                       // conservative: commands as ZPL writes them
      {"^Hello", false},
      {"~~~ header ~~~", false},
      {"^1A", false},
      {"^X", false},
      {"", false},
      {"   \r\n", false},
      {"N\r\nq812\r\nA50,0,0,1,1,1,N,\"EPL\"\r\nP1\r\n", false},            // EPL
      {"\x02" "L\r\nD11\r\n121100000500050Text\r\nE\r\n", false},         // DPL
      {"\x02\x1b" "C\x03\x02\x1bP\x03", false},                          // IPL
      {"\x1b" "E\x1b&l0O", false},                                       // PCL
      {"%!PS-Adobe-3.0", false},
      {"Dear customer, ^XA", false},
      {"x^XA", false},
  };
  // The bytes are printed with a failure because the rows have no names; EXPECT lets the remaining
  // rows run.
  for (const auto& c : cases) EXPECT_EQ(IsZplJob(c.bytes), c.zpl) << c.bytes;
}

TEST(StatusReader, EachFieldOfTheHostStatusGoesToItsPlace) {
  // Nearly every number is different, so two fields read in each other's place would show. Leading
  // zeros are only padding: "089" is 89 and "00012345" is 12345.
  THostStatus numbers = ReadHost(
      HostAnswer("123,0,0,24567,089,0,0,0,000,0,0,0", "255,0,0,0,0,3,4,0,00012345,0,007", "9876,0"));
  // Starts from the default, so the comparison also proves that the flags and the fields not named
  // here stay unset.
  THostStatus expected;
  expected.communicationSettings = 123;
  expected.labelLength = 24567;
  expected.formatsInBuffer = 89;
  expected.functionSettings = 255;
  expected.printMode = 3;
  expected.printWidthMode = 4;
  expected.labelsRemaining = 12345;
  expected.graphicsStored = 7;
  expected.password = 9876;
  EXPECT_EQ(numbers, expected);

  // Each flag alone: it and nothing else is set.
  const struct {
    // The string is counted from 1 but the field from 0: {1, 1} is the second field of the first
    // string, which the error texts call field 2.
    int string, field;
    // A pointer to the member lets one loop set the expected flag for each row.
    bool THostStatus::*flag;
  } flags[] = {{1, 1, &THostStatus::paperOut},        {1, 2, &THostStatus::paused},
               {1, 5, &THostStatus::bufferFull},      {1, 6, &THostStatus::diagnosticMode},
               {1, 7, &THostStatus::partialFormat},   {1, 9, &THostStatus::corruptRam},
               {1, 10, &THostStatus::underTemperature}, {1, 11, &THostStatus::overTemperature},
               {2, 2, &THostStatus::headUp},          {2, 3, &THostStatus::ribbonOut},
               {2, 4, &THostStatus::thermalTransfer}, {2, 7, &THostStatus::labelWaiting},
               {2, 9, &THostStatus::formatWhilePrinting}, {3, 1, &THostStatus::staticRam}};
  // All fields zero, in the 12, 11 and 2 places the reader demands. kString1 and its fellows would
  // not do, as they already have flags set.
  const std::vector<std::string> zero[] = {{"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
                                           {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
                                           {"0", "0"}};
  for (const auto& f : flags) {
    // Joins the zeros with commas and puts a "1" at the row's place. For {3, 1} the third string
    // becomes "0,1" and the other two stay all zeros.
    std::string text[3];
    for (int s = 0; s < 3; ++s)
      for (std::size_t i = 0; i < zero[s].size(); ++i)
        text[s] += (i ? "," : "") + std::string(s + 1 == f.string && i == static_cast<std::size_t>(f.field) ? "1" : "0");
    THostStatus want;
    // Comparing the whole status, not just this flag, catches a field that is stored in two places
    // or in the wrong one.
    want.*f.flag = true;
    EXPECT_EQ(ReadHost(HostAnswer(text[0], text[1], text[2])), want) << text[0] << " " << text[1] << " " << text[2];
  }
}

TEST(StatusReader, AnswersComeOutWholeAndInOrderHoweverTheBytesAreSplit) {
  std::string error;
  // The second host status has blank lines between its first and second strings, and the stream
  // opens with a line end: both must be passed over without breaking an answer apart.
  const std::string bytes = "\r\n" + HostAnswer() + ExtendedAnswer("1 00000000 00000005") +
                            Frame(kString1) + "\r\n\r\n" + Frame(kString2) + Frame(kString3);
  std::vector<TStatusAnswer> answers = Read(bytes, &error);
  EXPECT_EQ(error, "");
  // ASSERT, because the lines below index the answers. Five strings of text around one extended
  // status would be wrong; three strings make one host status.
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<THostStatus>(answers[0]));
  EXPECT_EQ(std::get<TExtendedStatus>(answers[1]), (TExtendedStatus{true, 0x5, false, 0}));
  EXPECT_TRUE(std::holds_alternative<THostStatus>(answers[2]));

  // Part of an answer is nothing yet, and the printer closing then is an error.
  TStatusReader reader;
  const std::string first = HostAnswer();
  // The last five bytes are ",0" and the end mark with its line end. Two strings are then complete
  // and the third is open at "1234", so no host status can be given out yet.
  reader.Feed(first.substr(0, first.size() - 5));
  EXPECT_FALSE(reader.Next());
  EXPECT_TRUE(reader.InAnswer());
  // Only the end of the stream turns an unfinished answer into an error; until then it may still
  // be completed.
  reader.End();
  EXPECT_EQ(reader.Error(), "its answer ended part-way");

  // Ending between answers is no error, and an answer read before the end can still be taken after
  // it.
  TStatusReader done;
  done.Feed(first);
  done.End();
  EXPECT_FALSE(done.Failed());
  EXPECT_TRUE(done.Next());
}

TEST(StatusReader, TheExtendedStatusGivesBothGroupsOfBits) {
  std::string error;
  // The first group is the upper half: "0000000a 8000fF00" becomes 0x0000000A8000FF00, with either
  // case of hex digit. The second answer shows that short groups such as "0" are accepted and that
  // the padding around the lines is optional.
  std::vector<TStatusAnswer> answers =
      Read(ExtendedAnswer("1 0000000a 8000fF00", "1 00000000 00000002") +
               Frame("PRINTER STATUS\r\nERRORS: 0 0 0\r\nWARNINGS: 0 0 0"),
           &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(std::get<TExtendedStatus>(answers[0]), (TExtendedStatus{true, 0x0000000A8000FF00ull, true, 0x2}));
  EXPECT_EQ(std::get<TExtendedStatus>(answers[1]), TExtendedStatus{});
}

TEST(StatusReader, AMalformedAnswerIsAClearErrorAndEndsTheReading) {
  // Lengths are checked, not just values: "000000000" is refused for its 9 digits although it is
  // zero. A quoted field is made fit to show, with line ends escaped and the 20-digit number cut
  // after 16 characters.
  const struct {
    std::string bytes;
    // Often just the telling part of the message, since it is searched for and not compared whole.
    std::string error;
  } cases[] = {
      {HostAnswer("030,0,0,1245,0A0,0,0,0,000,0,0,0"),
       "field 5 of the first status string (formats in the receive buffer) is \"0A0\", not a number of at most 3 "
       "digits"},
      {HostAnswer("030,2,0,1245,000,0,0,0,000,0,0,0"),
       "field 2 of the first status string (paper out) is \"2\", not 0 or 1"},
      {HostAnswer("030,0,0,1245,,0,0,0,000,0,0,0"), "(formats in the receive buffer) is \"\""},
      {HostAnswer("030,0,0,1245,-01,0,0,0,000,0,0,0"), "is \"-01\""},
      {HostAnswer("030,0,0,1245,0\r\n0,0,0,0,000,0,0,0"), "(formats in the receive buffer) is \"0\\r\\n0\""},
      {HostAnswer("030,0,0,1245,12345678901234567890,0,0,0,000,0,0,0"), "is \"1234567890123456...\", not"},
      {HostAnswer("030,0,0,1245,000,0,0,0,000,0,0"), "the first status string has 11 fields where 12 were expected"},
      {HostAnswer(kString1, "001,0,0,0,1,2,6,0,123456789,1,000"),
       "field 9 of the second status string (labels remaining in batch) is \"123456789\""},
      {HostAnswer(kString1, kString2, "1234,0,0"), "the third status string has 3 fields where 2 were expected"},
      {HostAnswer(kString2, kString1, kString3), "the first status string has 11 fields"},  // strings swapped
      {HostAnswer(kString1 + " "), "field 12 of the first status string (over temperature) is \"0 \""},
      {Frame(kString1) + ExtendedAnswer("0 00000000 00000000"),
       "an extended status came between the strings of a host status"},
      {ExtendedAnswer("1 00000000 0000000G"), "the ERRORS line of the extended status has the bits \"0000000G\""},
      {ExtendedAnswer("1 000000000 00000001"), "has a group of bits of 9 digits"},
      {ExtendedAnswer("1 00000001"), "the ERRORS line of the extended status is not \"ERRORS: <flag> <bits> <bits>\""},
      {ExtendedAnswer("x 00000000 00000001"), "has the flag \"x\""},
      {Frame("PRINTER STATUS\r\nERRORS: 0 0 0\r\n"), "the extended status has 2 lines where 3 were expected"},
      {Frame("PRINTER STATUS\r\nWARNINGS: 0 0 0\r\nERRORS: 0 0 0"), "the ERRORS line of the extended status is not"},
      {"OK" + HostAnswer(), "it sent a byte that is no part of a status answer (0x4F)"},
      {HostAnswer() + "\x03", "it sent a byte that is no part of a status answer (0x03)"},
      {kStx + "030,0" + kStx + kString1 + kEtx, "an answer began inside another"},
      {Frame("030,0,0\x07,1245"), "its answer holds a byte that no status answer has (0x07)"},
      {Frame("030,0,0\xC3\xA9"), "(0xC3)"},
  };
  for (const auto& c : cases) {
    std::string error;
    // A good answer follows each bad one to prove that the reader does not pick up again after an
    // error.
    std::vector<TStatusAnswer> answers = Read(c.bytes + HostAnswer(), &error);
    EXPECT_NE(error.find(c.error), std::string::npos) << "got: " << error << "\nwanted: " << c.error;
    EXPECT_TRUE(answers.empty()) << c.error;  // nothing read before the error is given out after it
  }
}

// Each limit is met from both sides: the most that is allowed passes, and one more fails with its
// own message.
TEST(StatusReader, WhatItHoldsIsBoundedWhateverItIsFed) {
  // An answer without an end, line ends without an answer, and answers nobody takes.
  TStatusReader endless;
  // Longer than the 256 bytes an answer may have, so one piece is enough to pass the limit.
  const std::string piece(1000, '0');
  EXPECT_TRUE(endless.Feed(kStx));
  // Stops as soon as Feed refuses. The count of 100 is there so that the test would still end if
  // it never did.
  for (int i = 0; i < 100 && endless.Feed(piece); ++i) {
  }
  EXPECT_EQ(endless.Error(), "its answer is longer than any status answer (more than 256 bytes)");
  TStatusReader longest;
  // The start mark does not count towards the limit: it and kMaxAnswerBytes more are accepted.
  // Blanks are allowed in an answer, so only the length can make the next one fail.
  EXPECT_TRUE(longest.Feed(kStx + std::string(TStatusReader::kMaxAnswerBytes, ' ')));
  EXPECT_FALSE(longest.Feed(" "));

  TStatusReader lines;
  // The answer after the full run of line ends starts the count afresh. The next run is over the
  // limit by itself, so the line end that closes the answer does not matter.
  EXPECT_TRUE(lines.Feed(std::string(TStatusReader::kMaxGapBytes, '\n') + HostAnswer()));
  EXPECT_FALSE(lines.Feed(std::string(TStatusReader::kMaxGapBytes + 1, '\n')));
  EXPECT_EQ(lines.Error(), "it sends line ends without an answer");

  TStatusReader flood;
  // Nobody calls Next here, so the answers pile up to the limit and the one after it is refused.
  for (std::size_t i = 0; i < TStatusReader::kMaxWaitingAnswers; ++i) EXPECT_TRUE(flood.Feed(HostAnswer()));
  EXPECT_FALSE(flood.Feed(HostAnswer()));
  EXPECT_EQ(flood.Error(), "it sent more answers than were asked for");
  TStatusReader taken;
  // Three times the limit passes when each answer is taken at once: the limit is on answers
  // waiting, not on how many are read in all.
  for (std::size_t i = 0; i < 3 * TStatusReader::kMaxWaitingAnswers; ++i) {
    EXPECT_TRUE(taken.Feed(HostAnswer()));
    EXPECT_TRUE(taken.Next());
  }
}

// Goes through the reader and then PrinterStatus, so the rows can be written as the text a printer
// sends. Without an extended status the faults come from the host status alone.
TPrinterStatus Status(const std::string& s1, const std::string& s2 = kString2,
                      std::optional<TExtendedStatus> extended = std::nullopt) {
  return PrinterStatus(ReadHost(HostAnswer(s1, s2)), extended);
}

TEST(PrinterStatus, TheFaultsInWords) {
  // The order of the words is fixed, whichever string tells the fault. Bits without a name are
  // shown as a code after the named ones are taken out: 0x100000102 gives "ribbon out" for 0x2 and
  // leaves 0x100000100. A set flag with no bits is still a fault, but without a code.
  const struct {
    TPrinterStatus status;
    std::string fault;
  } cases[] = {
      {Status(kString1), ""},
      {Status("030,1,0,1245,000,0,0,0,000,0,0,0"), "paper out"},
      {Status(kString1, "001,0,0,1,1,2,6,0,00000000,1,000"), "ribbon out"},
      {Status(kString1, "001,0,1,0,1,2,6,0,00000000,1,000"), "head open"},
      {Status("030,0,1,1245,000,0,0,0,000,0,0,0"), "paused"},
      {Status("030,1,0,1245,000,0,0,0,000,0,0,0", "001,0,1,0,1,2,6,0,00000000,1,000"), "paper out and head open"},
      {Status("030,1,1,1245,000,0,0,0,000,0,0,0", "001,0,1,1,1,2,6,0,00000000,1,000"),
       "paper out, ribbon out, head open and paused"},
      {Status("030,0,0,1245,000,0,1,0,000,1,1,1"),
       "printhead over temperature, printhead too cold, corrupt memory and in diagnostic mode"},
      // The same fault told by both answers is named once.
      {Status("030,1,0,1245,000,0,0,0,000,0,0,0", kString2, TExtendedStatus{true, 0x5, false, 0}),
       "paper out and head open"},
      {Status(kString1, kString2, TExtendedStatus{true, 0xF8, false, 0}),
       "cutter fault, printhead over temperature, motor over temperature, bad printhead element and printhead "
       "detection error"},
      {Status(kString1, kString2, TExtendedStatus{true, 0x0000000100000102ull, false, 0}),
       "ribbon out and an error the printer reports (code 0x100000100)"},
      {Status(kString1, kString2, TExtendedStatus{true, 0, false, 0}), "an error the printer reports"},
      // Warnings (a printhead to clean, media near its end) do not stop it printing.
      {Status(kString1, kString2, TExtendedStatus{false, 0, true, 0xFF}), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FaultText(c.status), c.fault);
    // HasFault and the words must agree: a fault without words would leave the user with no
    // reason, and words without a fault would not hold a job back.
    EXPECT_EQ(c.status.HasFault(), !c.fault.empty()) << c.fault;
  }
}

TEST(PrinterStatus, WhatThePrinterStillHolds) {
  // Three things count as held work: formats in the buffer, one still arriving and labels left to
  // print. They are listed in that order with commas, and a count of 1 takes the singular.
  const struct {
    TPrinterStatus status;
    std::string work;
  } cases[] = {
      {Status(kString1), ""},
      {Status("030,0,0,1245,001,0,0,0,000,0,0,0"), "1 format in its buffer"},
      {Status("030,0,0,1245,012,0,0,1,000,0,0,0", "001,0,0,0,1,2,6,0,00000003,1,000"),
       "12 formats in its buffer, a format still arriving, 3 labels still to print"},
      {Status(kString1, "001,0,0,0,1,2,6,0,00000001,1,000"), "1 label still to print"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WorkText(c.status), c.work);
    // An empty text must mean that nothing is held; if HoldsWork overlooked one of the three, a
    // busy printer would pass for an idle one.
    EXPECT_EQ(c.status.HoldsWork(), !c.work.empty()) << c.work;
  }
}

}  // namespace
}  // namespace vantrelo
