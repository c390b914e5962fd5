// Fuzzes the hot folder's rules over file names: which names are printed, the order of files
// that arrive together, and the free numbered names of Printing\, Printed\ and Failed\.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "base/text.h"
#include "watch/arrivals.h"
#include "watch/file_choice.h"
#include "watch/free_name.h"

using namespace vantrelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Two names: the input split at its first NUL (a name cannot hold one). Names come from Windows
  // as UTF-16, lone surrogates kept: the same text as the hot folder has it.
  const size_t cut = input.find('\0');
  const auto asName = [](std::string_view s) { return Utf16ToUtf8(Utf8ToUtf16(s, true), true); };
  const std::string a = asName(input.substr(0, cut));
  const std::string b = asName(cut == std::string_view::npos ? "" : input.substr(cut + 1));

  // A name is printed or left alone whatever the letter case of its ending.
  if (IsTakenName(a) != IsTakenName(AsciiUpper(a))) std::abort();
  if (!a.empty() && (a[0] == '.' || a[0] == '~') && IsTakenName(a)) std::abort();
  const TFolderEntry folder{a, true, false, false};
  if (IsTakenEntry(folder)) std::abort();

  // The order of names that arrive together is a strict weak order.
  if (NameOrderLess(a, a)) std::abort();
  if (NameOrderLess(a, b) && NameOrderLess(b, a)) std::abort();

  // A free name is never one that is taken and always fits a file system. A name that fits with
  // room for a number is itself when free and keeps its extension when numbered.
  std::set<std::string> taken = {a, NumberedName(a, 2), NumberedName(a, 3)};
  if (!b.empty()) taken.insert(b);
  const std::string given = FreeName(a, [&](const std::string& n) { return taken.count(n) > 0; });
  if (taken.count(given)) std::abort();
  if (Utf8ToUtf16(given, true).size() > kMaxNameUnits) std::abort();
  const bool roomy =
      Utf8ToUtf16(a, true).size() + 8 <= kMaxNameUnits && !a.empty() && a.back() != ' ' && a.back() != '.';
  if (roomy && ExtractFileExt(given) != ExtractFileExt(a)) std::abort();
  if (roomy && FreeName(a, [](const std::string&) { return false; }) != a) std::abort();
  return 0;
}
