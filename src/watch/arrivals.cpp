/*
 * Keeps a line of files in two maps that must change together: queue_ orders the entries by a
 * place number that only grows, and places_ leads from a name's key to that place. Arrived and
 * Found add through Join; whatever removes or renames an entry first works out its old key, while
 * the old name is still there to give it.
 */
#include "watch/arrivals.h"

#include <algorithm>
#include <unordered_set>

namespace vantrelo {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// -1, 0 or 1 for a before, equal to or after b in name order (no tie-break).
int CompareNames(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    // Digit runs are compared as text, never converted, so a long run cannot overflow. In label-2
    // and label-10 the runs have one and two digits, so label-2 comes first; label-02 and label-2
    // count as equal here.
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      std::size_t ei = si, ej = sj;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      // Without leading zeros, the longer run of digits is the larger number.
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      if (const int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj)); c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    // Unsigned, so that bytes of 0x80 and above sort after ASCII instead of as negative values.
    const auto ca = static_cast<unsigned char>(Lower(a[i])), cb = static_cast<unsigned char>(Lower(b[j]));
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  const std::size_t ra = a.size() - i, rb = b.size() - j;
  return ra == rb ? 0 : (ra < rb ? -1 : 1);
}

}  // namespace

bool NameOrderLess(std::string_view a, std::string_view b) {
  const int c = CompareNames(a, b);
  // The byte order settles ties such as label-02 before label-2, so only identical names are
  // equivalent.
  return c != 0 ? c < 0 : a < b;
}

TArrivals::TArrivals(std::function<std::string(std::string_view)> key) : key_(std::move(key)) {}

void TArrivals::Join(const std::string& name) {
  const std::uint64_t place = next_++;
  TEntry entry;
  entry.name = name;
  queue_.emplace(place, std::move(entry));
  places_.emplace(key_(name), place);
}

bool TArrivals::Arrived(const std::string& name) {
  if (places_.contains(key_(name))) return false;
  Join(name);
  return true;
}

void TArrivals::Found(std::vector<std::string> names) {
  std::unordered_set<std::string> present;
  for (const std::string& name : names) present.insert(key_(name));
  for (auto it = queue_.begin(); it != queue_.end();) {
    const std::string k = key_(it->second.name);
    if (present.contains(k)) {
      ++it;
    } else {
      places_.erase(k);
      it = queue_.erase(it);
    }
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return NameOrderLess(a, b); });
  // Arrived skips names already in line, which keep their places, and a second name with the same
  // key.
  for (const std::string& name : names) Arrived(name);
}

void TArrivals::Forget(std::uint64_t place) {
  const auto it = queue_.find(place);
  if (it == queue_.end()) return;
  places_.erase(key_(it->second.name));
  queue_.erase(it);
}

void TArrivals::Rename(std::uint64_t place, const std::string& name) {
  const auto it = queue_.find(place);
  if (it == queue_.end()) return;
  places_.erase(key_(it->second.name));
  it->second.name = name;
  places_[key_(name)] = place;
}

TArrivals::TEntry* TArrivals::Find(std::string_view name) {
  const auto p = places_.find(key_(name));
  return p == places_.end() ? nullptr : &queue_.at(p->second);
}

}  // namespace vantrelo
