// The program's arguments and the three option lookups the commands use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantrelo {

// Splits a whole command line (UTF-8) into words: blanks and control characters (codes 1 to 32)
// outside double quotes separate words; a double quote toggles quoting and is dropped; two double
// quotes in a row are both dropped without toggling; a backslash is an ordinary character.
// The first word (the program name as typed) is included.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

class TArguments {
 public:
  TArguments() = default;
  // `exePath` becomes argument 0; the first word of `commandLine` is discarded.
  TArguments(std::string exePath, std::string_view commandLine);
  // For tests: argument 0 followed by the given arguments.
  static TArguments FromList(std::vector<std::string> args);

  // N: the number of arguments after argument 0.
  int ParamCount() const { return static_cast<int>(args_.size()) - 1; }
  // Argument i, or empty outside 0..N.
  const std::string& ParamStr(int i) const;

  // True when a one-dash or two-dash option named `letter` or `longName` is among arguments 1..N
  // (case-sensitive; the last occurrence counts).
  bool OptionGiven(char letter, std::string_view longName = {}) const;
  // The value of that option: after "=" in the two-dash form, the next argument in the
  // one-dash form (unless it begins with "-"); empty otherwise.
  std::string OptionValue(char letter, std::string_view longName = {}) const;
  // True when an argument is "--<name>" or begins with "--<name>=", A-Z case aside; the first
  // occurrence counts. `value` is emptied on entry.
  bool GetLongOption(std::string_view name, std::string& value) const;

 private:
  struct Found {
    int index = -1;
    bool twoDash = false;
  };
  Found OptionSearch(std::string_view name) const;
  Found FindOption(char letter, std::string_view longName) const;
  std::string NextValue(int index) const;

  std::vector<std::string> args_{std::string()};
};

}  // namespace vantrelo
