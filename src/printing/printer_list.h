// The order of the printer list and the remote-session filter: plain rules over what the spooler
// reported, kept apart from the spooler so that they are tested natively.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printing/printer_name.h"
#include "printing/spooler.h"

namespace vantrelo {

// True when a port name, trimmed and upper-cased, is one of the ports through which remote-desktop
// and thin-client software redirect a user's own printers into a session.
bool IsRedirectedPort(std::string_view port);

// The session number a redirected printer carries at the end of its name, as in
// "Label (redirected 3)": the digits right before the final ")" with a blank before them, in a name
// that contains "(". Nothing when the name carries none; a number beyond any session id is capped
// just above the largest one.
std::optional<std::uint64_t> SessionNumberInName(std::string_view name);

// True when the printer is redirected into a session other than `session` (nothing: unknown).
bool BelongsToOtherSession(const TSpoolerPrinter& printer, std::optional<std::uint32_t> session);

// The printers as the spooler lists them at level 2 with PRINTER_ENUM_LOCAL |
// PRINTER_ENUM_CONNECTIONS, made without asking any print server: `names` (level 4, local printers
// and connections, in the spooler's order) with each local printer's entry from `local` (level 2,
// local printers only, with their ports). A connection keeps its name and attributes and has no
// port. A local printer that `names` lacks (added between the two calls) follows in its place in
// `local`; without `names` (the call failed) the list is `local`.
std::vector<TSpoolerPrinter> MergePrinterLists(const std::vector<TSpoolerPrinter>& local,
                                               const std::vector<TSpoolerPrinter>& names);

// The installed printers as the list shows them: the spooler's order, with the Windows default
// printer (found by `sameName`) moved to the top and the printers redirected into other
// sessions left out.
std::vector<TSpoolerPrinter> OrderPrinterList(const std::vector<TSpoolerPrinter>& reported,
                                              std::string_view defaultName,
                                              std::optional<std::uint32_t> session, const TSameName& sameName);

}  // namespace vantrelo
