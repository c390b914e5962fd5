/*
 * Builds the printer list out of what the spooler reported. MergePrinterLists joins the names of
 * one call with the fuller entries of another, and OrderPrinterList moves the default to the front
 * and drops printers of other sessions. That filter needs two signs: a redirected attribute or
 * port, and a session number in the name that differs from ours. The functions work on their
 * arguments alone and return new lists.
 */
#include "printing/printer_list.h"

#include "base/text.h"

namespace vantrelo {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsRedirectedPort(std::string_view port) {
  const std::string p = AsciiUpper(Trim(port));
  for (std::string_view prefix : {"ICA-", "VPRINT", "TPVM", "THINPRINT", "HPRGS"})
    if (p.starts_with(prefix)) return true;
  // A prefix followed by a digit (or, for NX, by a dash).
  auto followedBy = [&](std::string_view prefix, bool dash) {
    // The length test keeps the index below inside the text. "TS001" matches, while a bare "TS" or
    // "TSPORT" does not.
    if (!p.starts_with(prefix) || p.size() <= prefix.size()) return false;
    const char next = p[prefix.size()];
    return IsDigit(next) || (dash && next == '-');
  };
  return followedBy("TS", false) || followedBy("TPV", false) || followedBy("PRN", false) ||
         followedBy("NX", true);
}

std::optional<std::uint64_t> SessionNumberInName(std::string_view name) {
  if (name.size() < 4 || name.back() != ')' || name.find('(') == std::string_view::npos) return std::nullopt;
  size_t begin = name.size() - 1;  // the digits run from `begin` up to the final ")"
  while (begin > 0 && IsDigit(name[begin - 1])) --begin;
  // Refuses a name without digits before ")" or without a blank before them. In "Label (redirected
  // 3)" `begin` is 18 and the blank is at 17; "Label (3)" has "(" there and gives nothing.
  if (begin == name.size() - 1 || begin == 0 || name[begin - 1] != ' ') return std::nullopt;
  // Past any session id the number is capped: it still names a session other than ours.
  constexpr std::uint64_t kCap = 0x1'0000'0000ull;
  std::uint64_t number = 0;
  for (size_t i = begin; i + 1 < name.size() && number < kCap; ++i)
    number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
  return number < kCap ? number : kCap;
}

bool BelongsToOtherSession(const TSpoolerPrinter& printer, std::optional<std::uint32_t> session) {
  if (!session) return false;
  const bool redirected = (printer.Attributes & kPrinterAttributeTs) != 0 || IsRedirectedPort(printer.Port);
  if (!redirected) return false;
  const std::optional<std::uint64_t> number = SessionNumberInName(printer.Name);
  // A redirected printer whose name gives no number stays in the list, as nothing shows whose it
  // is.
  return number && *number != *session;
}

std::vector<TSpoolerPrinter> MergePrinterLists(const std::vector<TSpoolerPrinter>& local,
                                               const std::vector<TSpoolerPrinter>& names) {
  if (names.empty()) return local;
  std::vector<bool> listed(local.size(), false), placed(local.size(), false);
  for (size_t i = 0; i < local.size(); ++i)
    for (const TSpoolerPrinter& n : names) listed[i] = listed[i] || n.Name == local[i].Name;
  std::vector<TSpoolerPrinter> merged;
  merged.reserve(names.size() + local.size());
  size_t next = 0;  // local printers before this one that level 4 lacks are placed
  for (const TSpoolerPrinter& n : names) {
    // Entries already placed are skipped, so two local printers of the same name pair with two
    // entries of `names` in turn.
    size_t found = 0;
    while (found < local.size() && (placed[found] || local[found].Name != n.Name)) ++found;
    if (found == local.size()) {
      merged.push_back(n);  // a connection: its name and attributes, as the registry holds them
      continue;
    }
    // Local printers missing from `names` go in just before the next local one that is found:
    // local A, N, B with names A, C, B gives A, C, N, B.
    for (; next < found; ++next)
      if (!listed[next] && !placed[next]) {
        merged.push_back(local[next]);
        placed[next] = true;
      }
    merged.push_back(local[found]);
    placed[found] = true;
  }
  for (size_t i = 0; i < local.size(); ++i)
    if (!placed[i]) merged.push_back(local[i]);
  return merged;
}

std::vector<TSpoolerPrinter> OrderPrinterList(const std::vector<TSpoolerPrinter>& reported,
                                              std::string_view defaultName,
                                              std::optional<std::uint32_t> session, const TSameName& sameName) {
  std::vector<TSpoolerPrinter> list;
  list.reserve(reported.size());
  for (const TSpoolerPrinter& p : reported) {
    // The default is tested before the session filter, so it stays even when it is redirected into
    // another session.
    const bool isDefault = !defaultName.empty() && sameName(p.Name, defaultName);
    if (isDefault)
      list.insert(list.begin(), p);
    else if (!BelongsToOtherSession(p, session))
      list.push_back(p);
  }
  return list;
}

}  // namespace vantrelo
