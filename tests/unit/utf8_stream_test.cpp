#include "twin/utf8_stream.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace vantrelo {
namespace {

// A stream cut anywhere gives, piece by piece, the characters of the whole stream, and the same
// bytes in the same order. Cut once at every point, and into single bytes.
TEST(Utf8Stream, PiecesDecodeAsTheWholeStreamWhereverItIsCut) {
  const std::string streams[] = {
      "Printer for .\xE3\x83\xA9\xC3\xBC files: \r\n",   // ラü: three and two bytes
      "\xF0\x9F\x96\xA8 \xE2\x82\xAC\xC2\xA0",           // four, three and two bytes
      "z\xED\xA0\x80 files",                             // a lone surrogate in its own form
      "a\xFF" "b\xC0\xAF\xE2\x82x\xF4\x90\x80\x80",      // bytes that are no sequence at all
      "\xE0\x80\xAF\xF0\x80\x80\xE3\x83",                // overlong starts; cut off at the very end
      "\x80\x80\x80\x80\xBF",                            // continuation bytes alone
  };
  auto decode = [](const std::string& s) { return Utf8ToUtf16(s, true); };
  for (const std::string& whole : streams) {
    SCOPED_TRACE(testing::PrintToString(whole));
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
      TUtf8Stream stream;
      const std::string first = stream.Take(std::string_view(whole).substr(0, cut));
      const std::string second = stream.Take(std::string_view(whole).substr(cut));
      const std::string rest = stream.Flush();
      EXPECT_EQ(first + second + rest, whole) << "cut at " << cut;
      EXPECT_EQ(decode(first) + decode(second) + decode(rest), decode(whole)) << "cut at " << cut;
    }
    TUtf8Stream stream;
    std::string joined;
    std::u16string chars;
    for (char c : whole) {
      const std::string piece = stream.Take(std::string_view(&c, 1));
      joined += piece;
      chars += decode(piece);
    }
    const std::string rest = stream.Flush();
    EXPECT_EQ(joined + rest, whole);
    EXPECT_EQ(chars + decode(rest), decode(whole));
  }
}

TEST(Utf8Stream, HoldsOnlyWhatTheNextReadCanComplete) {
  TUtf8Stream stream;
  EXPECT_EQ(stream.Take("A\xE3\x83"), "A");           // ラ cut after two of its three bytes
  EXPECT_EQ(stream.Take("\xA9" "B"), "\xE3\x83\xA9" "B");
  EXPECT_EQ(stream.Take("\xF0\x9F\x96"), "");
  EXPECT_EQ(stream.Take("\xA8"), "\xF0\x9F\x96\xA8");
  // Bytes that no later byte can mend go on at once.
  EXPECT_EQ(stream.Take("\xFF"), "\xFF");
  EXPECT_EQ(stream.Take("\xE3" "A"), "\xE3" "A");
  EXPECT_EQ(stream.Take("\xE0\x80"), "\xE0\x80");      // an overlong form's start
  EXPECT_EQ(stream.Take("\xF4\x90"), "\xF4\x90");      // beyond U+10FFFF
  EXPECT_EQ(stream.Flush(), "");
  // At the end of the stream an unfinished sequence is handed on as it is.
  EXPECT_EQ(stream.Take("x\xC3"), "x");
  EXPECT_EQ(stream.Flush(), "\xC3");
  EXPECT_EQ(stream.Flush(), "");
}

}  // namespace
}  // namespace vantrelo
