#include "twin/utf8_stream.h"

namespace vantrelo {

namespace {

bool IsContinuation(unsigned char c) { return c >= 0x80 && c <= 0xBF; }

// The number of bytes after the lead byte `c` (0 for a byte that starts no sequence).
size_t FollowersOf(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 1;
  if (c >= 0xE0 && c <= 0xEF) return 2;
  if (c >= 0xF0 && c <= 0xF4) return 3;
  return 0;
}

// Whether `second` may follow lead byte `lead`: the ranges that exclude overlong forms and values
// beyond U+10FFFF. Encoded surrogates (after 0xED) are allowed: lone surrogates in names travel in
// that form, and the console side decodes them as such.
bool MayFollow(unsigned char lead, unsigned char second) {
  if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
  if (lead == 0xF0) return second >= 0x90 && second <= 0xBF;
  if (lead == 0xF4) return second >= 0x80 && second <= 0x8F;
  return IsContinuation(second);
}

// The length of the unfinished sequence at the end of `s` that the next bytes could still
// complete; 0 when `s` ends with a whole sequence or with bytes that no later byte can mend.
size_t UnfinishedTail(std::string_view s) {
  // A sequence has at most 4 bytes: its lead is among the last 3 bytes if it is unfinished.
  for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
    const auto c = static_cast<unsigned char>(s[s.size() - back]);
    if (IsContinuation(c)) continue;
    const size_t followers = FollowersOf(c);
    if (followers < back) return 0;  // whole, or a byte that starts nothing
    if (back >= 2 && !MayFollow(c, static_cast<unsigned char>(s[s.size() - back + 1]))) return 0;
    return back;
  }
  return 0;
}

}  // namespace

std::string TUtf8Stream::Take(std::string_view bytes) {
  std::string out = std::move(held_);
  held_.clear();
  out.append(bytes);
  const size_t tail = UnfinishedTail(out);
  held_.assign(out, out.size() - tail, tail);
  out.resize(out.size() - tail);
  return out;
}

std::string TUtf8Stream::Flush() {
  std::string out = std::move(held_);
  held_.clear();
  return out;
}

}  // namespace vantrelo
