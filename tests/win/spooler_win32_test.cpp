// The Windows spooler behind the seam, and printer names compared as Windows compares them.
#include "printing/spooler_win32.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <winspool.h>

#include "base/system_error.h"
#include "base/names_win32.h"
#include "base/text_win32.h"
#include "fake_spooler.h"
#include "printing/printer.h"
#include "printing/printer_list.h"

namespace vantrelo {
namespace {

TEST(Win32Spooler, AnUnknownPrinterFailsWithTheSystemsReason) {
  TWin32Spooler spooler;
  const TResult<TSpooler::TPrinterHandle> opened = spooler.Open("No Such Printer \xC3\xA9");
  ASSERT_FALSE(opened.Ok());
  EXPECT_EQ(opened.Error().text, SystemErrorText(ERROR_INVALID_PRINTER_NAME));
  TWinPrinter printer(spooler);
  // Whatever this machine has installed, a name nobody has is not listed.
  EXPECT_EQ(printer.IndexOf("No Such Printer \xC3\xA9"), -1);
}

TEST(Win32Spooler, AMissingSpoolerFunctionReportsItselfNotAStaleError) {
  // A spooler library that is not there: every function is missing.
  TWin32Spooler spooler(L"vantrelo-no-such-spooler.drv");
  const std::string missing = SystemErrorText(ERROR_PROC_NOT_FOUND);
  auto reason = [](const auto& result) { return result.Ok() ? std::string("no error") : result.Error().text; };
  const struct {
    const char* call;
    std::function<std::string()> run;
  } cases[] = {
      {"EndDocument", [&] { return reason(spooler.EndDocument(nullptr)); }},
      {"EndPage", [&] { return reason(spooler.EndPage(nullptr)); }},
      {"StartDocument", [&] { return reason(spooler.StartDocument(nullptr, kRawDataType)); }},
      {"AbortDocument", [&] { return reason(spooler.AbortDocument(nullptr)); }},
      {"DriverAttributes", [&] { return reason(spooler.DriverAttributes(nullptr)); }},
      {"StartPage", [&] { return reason(spooler.StartPage(nullptr)); }},
      {"ReadDeviceSettings", [&] { return reason(spooler.ReadDeviceSettings(nullptr, "Label1")); }},
      {"Write",
       [&] {
         std::uint32_t written = 7;
         const TStatus wrote = spooler.Write(nullptr, "x", 1, written);
         EXPECT_EQ(written, 0u);
         return reason(wrote);
       }},
      {"Open", [&] { return reason(spooler.Open("Label1")); }},
      {"ReadJob", [&] { return reason(spooler.ReadJob(nullptr, 7)); }},
      {"ReadPortConfig", [&] { return reason(spooler.ReadPortConfig("LPT1:")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    SetLastError(ERROR_ACCESS_DENIED);  // whatever came before must not show through
    EXPECT_EQ(c.run(), missing);
  }
  EXPECT_TRUE(spooler.EnumerateLocalPrinters().empty());
  EXPECT_TRUE(spooler.EnumeratePrinterNames().empty());
  EXPECT_EQ(spooler.DefaultPrinterName(), "");
}

// A port's address is read from the standard TCP/IP port monitor only: the local port LPT1: (there
// on Windows and under Wine) opens, but its monitor does not know the call, so it has no address;
// a port that does not exist cannot be opened. (No standard TCP/IP port exists under Wine: its
// configuration is read over the fake spooler.)
TEST(Win32Spooler, OnlyAStandardTcpIpPortHasAnAddress) {
  TWin32Spooler spooler;
  const TResult<std::optional<TPortConfig>> local = spooler.ReadPortConfig("LPT1:");
  ASSERT_TRUE(local.Ok()) << local.Error().text;
  EXPECT_FALSE(local.Value().has_value());
  const TResult<std::optional<TPortConfig>> missing = spooler.ReadPortConfig("VANTRELO_NO_SUCH_PORT");
  ASSERT_FALSE(missing.Ok());  // Wine says ERROR_UNKNOWN_PORT
  EXPECT_NE(missing.Error().code, 0ul);
}

// The list made from level 2 (local printers) and level 4 (every name) is the one a single level 2
// call over local printers and connections gives, here over the real spooler.
TEST(Win32Spooler, LevelsTwoAndFourTogetherListThePrintersAsLevelTwoDoes) {
  const HMODULE library = LoadLibraryExW(L"winspool.drv", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  ASSERT_NE(library, nullptr);
  const auto enumPrinters = reinterpret_cast<decltype(&::EnumPrintersW)>(
      reinterpret_cast<void*>(GetProcAddress(library, "EnumPrintersW")));
  ASSERT_NE(enumPrinters, nullptr);
  std::vector<std::string> expected;
  DWORD needed = 0, count = 0;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  enumPrinters(flags, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<unsigned long long> buffer(needed / sizeof(unsigned long long) + 1);
  if (needed > 0) {
    ASSERT_TRUE(enumPrinters(flags, nullptr, 2, reinterpret_cast<BYTE*>(buffer.data()), needed, &needed, &count));
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) expected.push_back(Narrow(info[i].pPrinterName));
  }
  TWin32Spooler spooler;
  std::vector<std::string> merged;
  for (const TSpoolerPrinter& p : MergePrinterLists(spooler.EnumerateLocalPrinters(), spooler.EnumeratePrinterNames()))
    merged.push_back(p.Name);
  EXPECT_EQ(merged, expected);
  EXPECT_EQ(spooler.EnumeratePrinterNames().size(), expected.size());
}

TEST(PrinterNames, CompareWholeWithUnicodeLetterCaseIgnored) {
  EXPECT_TRUE(SameTextIgnoreCase("\xC3\x89tiquettes Z\xC3\xBCrich", "\xC3\xA9TIQUETTES Z\xC3\x9CRICH"));
  EXPECT_TRUE(SameTextIgnoreCase("Label1", "LABEL1"));
  EXPECT_FALSE(SameTextIgnoreCase("Label1", "Label1 "));
  EXPECT_FALSE(SameTextIgnoreCase("Label1", "Label"));
  EXPECT_FALSE(SameTextIgnoreCase("Stra\xC3\x9F" "e", "Strasse"));  // no linguistic folding
  TWin32Spooler spooler;
  EXPECT_TRUE(spooler.SameName("\xC3\x89tiquettes", "\xC3\xA9TIQUETTES"));
}

TEST(PrinterNames, UnicodeNamesAreListedSelectedAndPrintedTo) {
  TFakeSpooler spooler;
  spooler.NameComparison = SameTextIgnoreCase;  // as the Windows spooler compares them
  const std::string name = "\xC3\x89tiquettes Z\xC3\xBCrich \xE6\x9D\xB1\xE4\xBA\xAC";  // Étiquettes Zürich 東京
  const std::string other = "\xC3\xA9TIQUETTES Z\xC3\x9C" "RICH \xE6\x9D\xB1\xE4\xBA\xAC";  // éTIQUETTES ZÜRICH 東京
  spooler.Reported = {LocalPrinter("Office"), LocalPrinter(name)};
  TWinPrinter printer(spooler);
  EXPECT_EQ(printer.IndexOf(other), 1);
  printer.SelectPrinter(other);
  printer.SetRawMode(true);
  printer.BeginDoc();
  std::uint64_t written = 0;
  printer.Write("^XA^XZ", 6, written);
  printer.EndDoc();
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_EQ(spooler.Documents[0].Printer, name);
  EXPECT_EQ(spooler.Documents[0].Bytes, "^XA^XZ");
}

}  // namespace
}  // namespace vantrelo
