// A stream of UTF-8 bytes that arrives in reads of any size: a read may end in the middle of a
// character, whose first bytes alone would show as a replacement character.
#pragma once

#include <string>
#include <string_view>

namespace vantrelo {

// Hands on the bytes of a UTF-8 stream in pieces that end with a whole sequence: the first bytes
// of a sequence that a read cut off are held until the next read completes it. Bytes that can
// never become a valid sequence are handed on at once, as they are, so the decoder replaces them
// exactly as it would in the whole stream.
class TUtf8Stream {
 public:
  // The bytes held before, then `bytes`, less a trailing part of a sequence (held for the next).
  std::string Take(std::string_view bytes);

  // At the end of the stream: what is still held (an unfinished sequence), and nothing held.
  std::string Flush();

 private:
  std::string held_;
};

}  // namespace vantrelo
