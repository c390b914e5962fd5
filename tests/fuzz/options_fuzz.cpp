// Fuzzes the command-line splitter and the three option lookups over it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/options.h"

using namespace vantrelo;

static bool IsSeparator(char c) { return c >= 1 && c <= 32; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words = SplitCommandLine(line);

  // A word can only start where a run of non-separators starts.
  size_t starts = 0;
  for (size_t i = 0; i < line.size(); ++i)
    if (!IsSeparator(line[i]) && (i == 0 || IsSeparator(line[i - 1]))) ++starts;
  if (words.size() > starts) std::abort();

  // Quotes never survive splitting, and quoting every word splits back to the same words.
  std::string joined;
  for (const std::string& w : words) {
    if (w.find('"') != std::string::npos) std::abort();
    joined += "\"" + w + "\" ";
  }
  if (SplitCommandLine(joined) != words) std::abort();

  TArguments args("C:\\vantrelo.exe", line);
  static const char letters[] = {'v', 'h', 'f', 'p', 'x'};
  for (char letter : letters) {
    bool given = args.OptionGiven(letter, letter == 'v' ? "version" : "");
    std::string value = args.OptionValue(letter, letter == 'v' ? "version" : "");
    if (!given && !value.empty()) std::abort();
  }
  static const char* names[] = {"set-default", "ext", "register", "unregister"};
  for (const char* name : names) {
    std::string value = "x";
    bool found = args.GetLongOption(name, value);
    if (!found && !value.empty()) std::abort();
  }
  return 0;
}
