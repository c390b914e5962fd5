#include "base/text.h"

#include <gtest/gtest.h>

namespace vantrelo {
namespace {

TEST(TextConversion, Utf8AndUtf16RoundTripAndReplaceWhatIsInvalid) {
  const std::string valid = "Label \xC3\x84 \xE2\x82\xAC \xF0\x9F\x96\xA8";  // Ä, €, a printer emoji
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(valid)), valid);
  EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x96\xA8").size(), 2u);  // a surrogate pair

  // Broken sequences, overlong forms and encoded surrogates become U+FFFD.
  EXPECT_EQ(Utf8ToUtf16("a\xFF" "b"), u"a\uFFFD" "b");
  EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD");
  EXPECT_EQ(Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD");
  const char16_t lone[] = {u'x', 0xD800, u'y', 0};
  EXPECT_EQ(Utf16ToUtf8(lone), "x\xEF\xBF\xBDy");

  // Keeping surrogates carries a lone one through UTF-8 and back unchanged.
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(lone, true), true), std::u16string(lone));
}

// Names that Windows hands us (arguments, file and key names) are UTF-16 that need not be valid;
// with surrogates kept they come back unchanged, or the program would act on another file or key.
TEST(TextConversion, KeepingSurrogatesGivesBackAnyUtf16) {
  const std::u16string cases[] = {
      u"",
      u"\u00C4rger \u6F22\u5B57 \U0001F5A8.zpl",                   // a pair stays a pair
      std::u16string(u"a") + char16_t(0xD800) + u".zpl",  // unpaired high surrogate
      std::u16string(u"a") + char16_t(0xDC00) + u".zpl",  // unpaired low surrogate
      std::u16string(1, char16_t(0xDBFF)),               // at the very end
      {char16_t(0xDC00), char16_t(0xD800)},              // reversed: two unpaired ones
      {char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)},
  };
  for (const std::u16string& s : cases) EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(s, true), true), s);
  // Valid text is plain UTF-8 either way; an unpaired surrogate differs from U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(cases[1], true), Utf16ToUtf8(cases[1]));
  EXPECT_NE(Utf8ToUtf16(Utf16ToUtf8(cases[2], true), true), u"a\uFFFD.zpl");
}

TEST(TextHelpers, TrimCaseAndPathParts) {
  EXPECT_EQ(Trim(" \t\x01 Label Printer \r\n"), "Label Printer");
  EXPECT_EQ(AsciiLower("ZPL \xC3\x84"), "zpl \xC3\x84");
  EXPECT_TRUE(SameTextAscii("Vantrelo.RawFile", "vantrelo.rawfile"));
  EXPECT_FALSE(SameTextAscii("\xC3\x84", "\xC3\xA4"));
  EXPECT_EQ(ExtractFileName("C:\\a.b\\label"), "label");
  EXPECT_EQ(ExtractFileExt("C:\\a.b\\label"), "");
  EXPECT_EQ(ExtractFileExt("C:\\x\\.zpl"), "");
  EXPECT_EQ(ExtractFileExt("D:/labels/SHIP.ZPL"), ".ZPL");
  EXPECT_EQ(ExtractFileExt("x:.y.prn"), ".prn");
}

}  // namespace
}  // namespace vantrelo
