// Small text helpers shared by the whole program. Text is UTF-8 in std::string;
// UTF-16 appears only at the Windows calls (see text_win32.h).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace vantrelo {

// True for the characters that trimming removes: codes 0 to 32.
constexpr bool IsTrimChar(char c) { return static_cast<unsigned char>(c) <= 32; }

// Removes leading and trailing characters with codes 0 to 32.
std::string Trim(std::string_view s);

// Replaces A-Z by a-z; every other byte (UTF-8 included) is kept.
std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);

// Equality ignoring the case of A-Z only.
bool SameTextAscii(std::string_view a, std::string_view b);

// UTF-8 <-> UTF-16. Invalid input never fails: an invalid UTF-8 byte becomes U+FFFD, and a lone
// surrogate becomes U+FFFD on the way back. With `keepSurrogates`, a lone surrogate is carried in
// its own three-byte form instead, so that UTF-16 -> UTF-8 -> UTF-16 gives back every code unit.
std::u16string Utf8ToUtf16(std::string_view s, bool keepSurrogates = false);
std::string Utf16ToUtf8(std::u16string_view s, bool keepSurrogates = false);

// Replaces every occurrence of `from` (non-empty) by `to`.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// The part of a path after its last backslash, slash or colon.
std::string ExtractFileName(std::string_view path);

// The extension of a path's last component, with its dot, as a file-name routine gives it:
// from the last "." on; empty when the component has no "." or its last "." is its first character.
std::string ExtractFileExt(std::string_view path);

// A time for a message: "1 second", "30 seconds" (rounded up to whole seconds).
std::string Seconds(std::chrono::milliseconds time);

}  // namespace vantrelo
