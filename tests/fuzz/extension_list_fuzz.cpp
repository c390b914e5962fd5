// Any text as an extension list: the result is a list of distinct normalised extensions that
// reads back as the same extensions, and a list normalises to itself whenever each of its
// extensions is its own normal form.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>

#include "settings/extensions.h"

using namespace vantrelo;

namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "property violated: %s\n", what);
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string list = NormalizeExtensionList(input);
  const std::vector<std::string> exts = NormalizedExtensions(input);
  Check(list == JoinExtensionList(exts), "list is the join of its extensions");

  std::unordered_set<std::string> seen;
  bool allFixed = true;
  for (const std::string& e : exts) {
    Check(!e.empty(), "no empty extension");
    Check(e.find_first_of(",; \r\n") == std::string::npos, "no separator inside an extension");
    for (char c : e) Check(!(c >= 'A' && c <= 'Z'), "lower case");
    Check(seen.insert(e).second, "no duplicates");
    // "**zpl" gives "*zpl" and "..zpl" gives ".zpl" by design: such an extension is not its own
    // normal form, and only for lists without one is normalising again a no-op.
    if (NormalizeExtension(e) != e) allFixed = false;
  }
  if (allFixed) {
    Check(NormalizeExtensionList(list) == list, "normalising a normalised list changes nothing");
    Check(NormalizedExtensions(list) == exts, "the list reads back as its extensions");
  }
  return 0;
}
