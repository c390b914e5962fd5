/*
 * Handles text byte by byte, without locale or system calls: trimming, ASCII case, UTF-8 and
 * UTF-16 conversion, replacing, cutting names out of paths and wording a time. The functions share
 * no state, and none keeps a view it was given. Each byte of a multi-byte UTF-8 character is 0x80
 * or above, so the tests for letters, dots and separators cannot hit the middle of one.
 */
#include "base/text.h"

namespace vantrelo {

std::string Trim(std::string_view s) {
  // Both loops stop where b meets e, so text made only of trimmable characters gives an empty
  // string.
  size_t b = 0, e = s.size();
  while (b < e && IsTrimChar(s[b])) ++b;
  while (e > b && IsTrimChar(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string AsciiLower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

std::string AsciiUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

static char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::u16string Utf8ToUtf16(std::string_view s, bool keepSurrogates) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  while (i < n) {
    unsigned char c = byte(i);
    // These values stand for a byte that cannot start a character (0x80 to 0xC1, or above 0xF4):
    // one U+FFFD, and the loop moves on by one byte.
    char32_t cp = 0xFFFD;
    size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xF4) {
      size_t need = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
      char32_t v = c & (need == 1 ? 0x1F : need == 2 ? 0x0F : 0x07);
      size_t k = 1;
      for (; k <= need && i + k < n; ++k) {
        unsigned char d = byte(i + k);
        // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (k == 1) {
          if (c == 0xE0) lo = 0xA0;
          if (c == 0xED && !keepSurrogates) hi = 0x9F;
          if (c == 0xF0) lo = 0x90;
          if (c == 0xF4) hi = 0x8F;
        }
        if (d < lo || d > hi) break;
        v = (v << 6) | (d & 0x3F);
      }
      // k passes need only when each continuation byte was there and in range. E2 82 41 stops at k
      // = 2, so E2 82 gives one U+FFFD and 41 is read next as "A".
      if (k == need + 1) {
        cp = v;
        len = need + 1;
      } else {
        len = k;  // the valid prefix of a broken sequence becomes one replacement character
      }
    }
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which splits into 0xD83D and 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s, bool keepSurrogates) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // A proper pair is joined whatever keepSurrogates says. With the flag, a lone surrogate falls
    // through to the three-byte branch: 0xD800 gives ED A0 80.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF && !keepSurrogates) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t hit = s.find(from, pos);
    // An empty `from` is found at every position and would never advance pos, so the loop ends at
    // once and the text comes back unchanged.
    if (hit == std::string_view::npos || from.empty()) break;
    out.append(s.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(s.substr(pos));
  return out;
}

static size_t AfterLastSeparator(std::string_view path) {
  // For "C:\a\b.txt" this is 5. A path ending in a separator gives its own length, which substr
  // accepts and turns into an empty name.
  size_t p = path.find_last_of("\\/:");
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(AfterLastSeparator(path))); }

std::string ExtractFileExt(std::string_view path) {
  std::string_view name = path.substr(AfterLastSeparator(path));
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot));
}

std::string Seconds(std::chrono::milliseconds time) {
  // Adding 999 before dividing rounds up: 1 ms gives 1, 1001 ms gives 2, and 0 stays 0.
  const long long s = (time.count() + 999) / 1000;
  return std::to_string(s) + (s == 1 ? " second" : " seconds");
}

}  // namespace vantrelo
