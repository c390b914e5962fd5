/*
 * Splits a command line into words and looks options up among them. Index 0 holds the program's
 * path, so searches begin at 1. OptionValue and OptionGiven go through FindOption, which searches
 * from the end, so a repeated option's last use wins. GetLongOption scans from the front by
 * itself, so there the first use wins.
 */
#include "base/options.h"

#include <utility>

#include "base/text.h"

namespace vantrelo {

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  const size_t n = line.size();
  // Bytes of non-ASCII UTF-8 characters fall outside 1 to 32 whether char is signed or not, so
  // they never split a word.
  auto separator = [](char c) { return c >= 1 && c <= 32; };
  while (i < n) {
    while (i < n && separator(line[i])) ++i;
    if (i >= n) break;
    // A pair of quotes standing alone still yields an empty word, and "a b"c yields the single
    // word a bc. An unclosed quote runs to the end of the line.
    std::string word;
    bool quoted = false;
    while (i < n) {
      char c = line[i];
      if (c == '"') {
        if (i + 1 < n && line[i + 1] == '"') {
          i += 2;  // a doubled quote is dropped and leaves quoting as it was
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      if (!quoted && separator(c)) break;
      word.push_back(c);
      ++i;
    }
    words.push_back(std::move(word));
  }
  return words;
}

TArguments::TArguments(std::string exePath, std::string_view commandLine) {
  std::vector<std::string> words = SplitCommandLine(commandLine);
  args_.clear();
  args_.push_back(std::move(exePath));
  // The line's own first word is skipped, as exePath takes its place.
  for (size_t k = 1; k < words.size(); ++k) args_.push_back(std::move(words[k]));
}

TArguments TArguments::FromList(std::vector<std::string> args) {
  TArguments a;
  if (args.empty()) args.emplace_back();
  a.args_ = std::move(args);
  return a;
}

const std::string& TArguments::ParamStr(int i) const {
  static const std::string empty;
  if (i < 0 || i > ParamCount()) return empty;
  return args_[static_cast<size_t>(i)];
}

TArguments::Found TArguments::OptionSearch(std::string_view name) const {
  for (int i = ParamCount(); i >= 1; --i) {
    std::string_view a = args_[static_cast<size_t>(i)];
    if (a.size() < 2 || a[0] != '-') continue;
    std::string_view rest = a.substr(1);
    bool twoDash = false;
    if (!rest.empty() && rest[0] == '-') {
      twoDash = true;
      rest = rest.substr(1);
      // Only two-dash options are cut at the equals sign: --n=3 matches n, but -n=3 is compared as
      // n=3.
      size_t eq = rest.find('=');
      if (eq != std::string_view::npos) rest = rest.substr(0, eq);
    }
    if (rest == name) return {i, twoDash};
  }
  return {};
}

TArguments::Found TArguments::FindOption(char letter, std::string_view longName) const {
  Found f = OptionSearch(std::string_view(&letter, 1));
  // The letter wins wherever it stands, even before a later long form.
  if (f.index < 0 && !longName.empty()) f = OptionSearch(longName);
  return f;
}

std::string TArguments::NextValue(int index) const {
  if (index + 1 > ParamCount()) return {};
  const std::string& next = args_[static_cast<size_t>(index) + 1];
  // A word starting with a dash counts as the next option, so -n -5 gives an empty value.
  if (!next.empty() && next[0] == '-') return {};
  return next;
}

bool TArguments::OptionGiven(char letter, std::string_view longName) const {
  return FindOption(letter, longName).index >= 0;
}

std::string TArguments::OptionValue(char letter, std::string_view longName) const {
  Found f = FindOption(letter, longName);
  if (f.index < 0) return {};
  // Here a two-dash option takes its value only after an equals sign: --n 3 gives nothing, while
  // -n 3 gives 3.
  if (f.twoDash) {
    const std::string& a = args_[static_cast<size_t>(f.index)];
    size_t eq = a.find('=');
    return eq == std::string::npos ? std::string() : a.substr(eq + 1);
  }
  return NextValue(f.index);
}

bool TArguments::GetLongOption(std::string_view name, std::string& value) const {
  value.clear();
  const std::string key = "--" + AsciiLower(name);
  for (int i = 1; i <= ParamCount(); ++i) {
    const std::string& a = args_[static_cast<size_t>(i)];
    if (AsciiLower(a) == key) {
      value = NextValue(i);
      return true;
    }
    if (a.size() >= key.size() + 1 && AsciiLower(a.substr(0, key.size() + 1)) == key + "=") {
      // Cut from the argument as typed, so the value keeps its letter case.
      value = a.substr(key.size() + 1);
      return true;
    }
  }
  return false;
}

}  // namespace vantrelo
