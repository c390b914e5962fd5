#include "utils/text.h"

#include <gtest/gtest.h>

namespace vantrelo {
namespace {

// Names that Windows hands us (arguments, file and key names) are UTF-16 that need not be valid.
// They must come back unchanged, or the program would act on another file or key.
TEST(Wtf8, AnyUtf16ComesBackUnchanged) {
  const std::u16string cases[] = {
      u"",
      u"label.zpl",
      u"Ärger 漢字 \U0001F5A8.zpl",              // a pair stays a pair
      std::u16string(u"a") + char16_t(0xD800) + u".zpl",  // unpaired high surrogate
      std::u16string(u"a") + char16_t(0xDC00) + u".zpl",  // unpaired low surrogate
      std::u16string(1, char16_t(0xDBFF)),               // at the very end
      {char16_t(0xDC00), char16_t(0xD800)},              // reversed: two unpaired ones
      {char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)},
  };
  for (const std::u16string& s : cases) EXPECT_EQ(Wtf8ToUtf16(Utf16ToWtf8(s)), s);
}

TEST(Wtf8, ValidTextIsPlainUtf8AndUnpairedSurrogatesDifferFromTheReplacementCharacter) {
  const std::u16string valid = u"Büro \U0001F5A8";
  EXPECT_EQ(Utf16ToWtf8(valid), Utf16ToUtf8(valid));
  EXPECT_EQ(Wtf8ToUtf16(Utf16ToUtf8(valid)), valid);

  const std::u16string lone = std::u16string(u"a") + char16_t(0xD800);
  const std::u16string replaced = u"a\uFFFD";
  EXPECT_EQ(Utf16ToWtf8(lone), "a\xED\xA0\x80");
  EXPECT_NE(Wtf8ToUtf16(Utf16ToWtf8(lone)), replaced);
  // The strict conversion still replaces it, and rejects the three-byte form.
  EXPECT_EQ(Utf16ToUtf8(lone), "a\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToUtf16("a\xED\xA0\x80"), u"a\uFFFD\uFFFD\uFFFD");
}

TEST(Wtf8, BrokenBytesStillBecomeReplacementCharacters) {
  EXPECT_EQ(Wtf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(Wtf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong
  EXPECT_EQ(Wtf8ToUtf16("\xED\xA0"), u"\uFFFD");         // cut short
}

}  // namespace
}  // namespace vantrelo
