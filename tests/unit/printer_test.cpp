// The printer object over the fake spooler: the list, selection, documents, every error, and
// every printer it opens closed again on every path.
#include "printing/printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "fake_spooler.h"

namespace vantrelo {
namespace {

std::vector<std::string> Names(TPrinter& printer) { return printer.PrinterNames(); }

std::string RaisedBy(const std::function<void()>& action) {
  try {
    action();
  } catch (const EPrinter& e) {
    return e.what();
  }
  return "(nothing raised)";
}

TEST(PrinterList, DefaultPrinterComesFirstAndTheRestKeepTheSpoolersOrder) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Office"), LocalPrinter("Label1"), LocalPrinter("Archive")};
  spooler.Default = "LABEL1";  // Windows may spell it in another case
  TWinPrinter printer(spooler);
  EXPECT_EQ(Names(printer), (std::vector<std::string>{"Label1", "Office", "Archive"}));
  // The first use selects the first entry; it is opened once the selection is needed, not to list.
  EXPECT_EQ(spooler.Calls, (std::vector<std::string>{"EnumNames", "Enum"}));
  EXPECT_EQ(printer.PrinterIndex(), 0);
  EXPECT_EQ(spooler.Calls, (std::vector<std::string>{"EnumNames", "Enum", "Open Label1", "Settings Label1"}));
  printer.Printers();
  EXPECT_EQ(spooler.CountCalls("Enum"), 1);
}

// Connections to print servers come from level 4 (the registry), never from level 2, which would
// wait for every server that is away; the list is still the one level 2 gives when all answer.
TEST(PrinterList, ConnectionsAreListedWithoutAskingTheirServersAsLevelTwoListsThem) {
  const struct {
    const char* what;
    std::vector<TSpoolerPrinter> reported;
    std::string defaultName;
    std::vector<std::string> shown;
  } cases[] = {
      {"local printers only", {LocalPrinter("Office"), LocalPrinter("Label1")}, "", {"Office", "Label1"}},
      {"connections between local printers",
       {LocalPrinter("Office"), SharedPrinter("\\\\srv\\Zebra"), LocalPrinter("Label1"),
        SharedPrinter("\\\\srv\\Laser")},
       "",
       {"Office", "\\\\srv\\Zebra", "Label1", "\\\\srv\\Laser"}},
      {"a connection is the default",
       {LocalPrinter("Office"), SharedPrinter("\\\\srv\\Zebra"), LocalPrinter("Label1")},
       "\\\\SRV\\zebra",
       {"\\\\srv\\Zebra", "Office", "Label1"}},
      {"connections only", {SharedPrinter("\\\\a\\One"), SharedPrinter("\\\\b\\Two")}, "Office",
       {"\\\\a\\One", "\\\\b\\Two"}},
      {"another session's redirected printer is left out, a connection named like one is not",
       {LocalPrinter("Zebra (redirected 3)", "TS001"), SharedPrinter("\\\\srv\\Zebra (redirected 3)"),
        LocalPrinter("Office")},
       "",
       {"\\\\srv\\Zebra (redirected 3)", "Office"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeSpooler spooler;
    spooler.Reported = c.reported;
    spooler.Default = c.defaultName;
    TWinPrinter printer(spooler);
    EXPECT_EQ(Names(printer), c.shown);
    // Local printers keep their ports (the session filter reads them); level 4 has none to give.
    for (const TSpoolerPrinter& p : printer.Printers()) {
      const bool connection = (p.Attributes & kPrinterAttributeNetwork) != 0;
      EXPECT_EQ(p.Port.empty(), connection) << p.Name;
    }
    EXPECT_EQ(spooler.CountCalls("Enum"), 1);
    EXPECT_EQ(spooler.CountCalls("EnumNames"), 1);
  }
}

TEST(PrinterList, WithoutWindowsDefaultTheFirstReportedIsChosen) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Office"), LocalPrinter("Label1")};
  TWinPrinter printer(spooler);
  EXPECT_EQ(Names(printer), (std::vector<std::string>{"Office", "Label1"}));
  printer.SelectPrinter("Label1");
  // Selecting the default refreshes the list and takes its first entry.
  printer.SetToDefaultPrinter();
  EXPECT_EQ(printer.PrinterName(), "Office");
  EXPECT_EQ(spooler.CountCalls("Enum"), 2);
  EXPECT_EQ(spooler.OpenHandles(), 1);
}

TEST(PrinterList, RefreshSeesPrintersAddedSinceAndTheNewDefault) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Office")};
  TWinPrinter printer(spooler);
  EXPECT_EQ(Names(printer), (std::vector<std::string>{"Office"}));
  spooler.Reported.push_back(LocalPrinter("Label1"));
  spooler.Default = "Label1";
  EXPECT_EQ(Names(printer), (std::vector<std::string>{"Office"}));  // kept until a refresh
  printer.SetToDefaultPrinter();
  EXPECT_EQ(Names(printer), (std::vector<std::string>{"Label1", "Office"}));
  EXPECT_EQ(printer.PrinterName(), "Label1");
}

TEST(PrinterList, PrintersRedirectedIntoOtherSessionsAreLeftOut) {
  const std::vector<TSpoolerPrinter> reported = {
      LocalPrinter("Zebra (redirected 3)", "TS001"),        // redirected into session 3
      LocalPrinter("Zebra (redirected 3)"),                 // same name on a local USB port
      LocalPrinter("Laser (from PC-7 in 5)", "nul:", 0x8000),  // redirected by attribute, session 5
      LocalPrinter("Plotter (3)", "TS002"),                 // redirected, no blank before the number
  };
  struct Case {
    std::optional<std::uint32_t> session;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {3, {"Zebra (redirected 3)", "Zebra (redirected 3)", "Plotter (3)"}},
      {2, {"Zebra (redirected 3)", "Plotter (3)"}},
      {5, {"Zebra (redirected 3)", "Laser (from PC-7 in 5)", "Plotter (3)"}},
      {std::nullopt, {"Zebra (redirected 3)", "Zebra (redirected 3)", "Laser (from PC-7 in 5)", "Plotter (3)"}},
  };
  for (const Case& c : cases) {
    TFakeSpooler spooler;
    spooler.Reported = reported;
    spooler.Session = c.session;
    TWinPrinter printer(spooler);
    EXPECT_EQ(Names(printer), c.listed) << "session " << (c.session ? std::to_string(*c.session) : "unknown");
    if (c.session == 2u) {
      EXPECT_EQ(printer.Printers()[0].Port, "USB001");  // the local one of that name is kept
    }
  }
}

TEST(PrinterList, TheDefaultPrinterIsListedEvenFromAnotherSession) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Office"), LocalPrinter("Zebra (redirected 3)", "TS001")};
  spooler.Default = "Zebra (redirected 3)";
  spooler.Session = 2;
  TWinPrinter printer(spooler);
  EXPECT_EQ(Names(printer), (std::vector<std::string>{"Zebra (redirected 3)", "Office"}));
}

TEST(PrinterList, FailingToOpenTheFirstPrinterLeavesNoneSelected) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Office"), LocalPrinter("Label1")};
  spooler.FailOpen = {"Office"};
  TWinPrinter printer(spooler);
  EXPECT_EQ(Names(printer), (std::vector<std::string>{"Office", "Label1"}));
  EXPECT_EQ(printer.PrinterIndex(), -1);
  // A name that is not listed changes nothing while none is selected.
  EXPECT_EQ(RaisedBy([&] { printer.SelectPrinter("Nowhere"); }), "(nothing raised)");
  // With none selected, selecting the default refreshes nothing and the first name is read back.
  printer.SetToDefaultPrinter();
  EXPECT_EQ(spooler.CountCalls("Enum"), 1);
  EXPECT_EQ(printer.PrinterName(), "Office");
}

TEST(PrinterList, SelectingAnotherPrinterBeforeTheFirstIsNeededOpensOnlyThatOne) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Office"), LocalPrinter("Label1")};
  TWinPrinter printer(spooler);
  EXPECT_EQ(Names(printer), (std::vector<std::string>{"Office", "Label1"}));
  printer.SelectPrinter("Label1");
  EXPECT_EQ(spooler.Calls, (std::vector<std::string>{"EnumNames", "Enum", "Open Label1", "Settings Label1"}));
  EXPECT_EQ(printer.PrinterIndex(), 1);
  // A failed selection leaves the first entry to be selected, as if it had been opened at listing.
  TWinPrinter other(spooler);
  other.Printers();
  spooler.FailOpen = {"Label1"};
  EXPECT_EQ(RaisedBy([&] { other.SelectPrinter("Label1"); }), "OpenPrinter exception : Access is denied.");
  EXPECT_EQ(other.PrinterIndex(), 0);
  EXPECT_EQ(spooler.OpenHandles(), 2);
}

TEST(PrinterList, EmptyListReadsBackNoName) {
  TFakeSpooler spooler;
  TWinPrinter printer(spooler);
  EXPECT_TRUE(printer.Printers().empty());
  printer.SetToDefaultPrinter();
  printer.SelectPrinter("Office");
  EXPECT_EQ(printer.PrinterName(), "");
  EXPECT_EQ(printer.PrinterIndex(), -1);
  EXPECT_FALSE(spooler.Called("Open"));
}

TEST(PrinterSelect, NamesAreFoundInAnyLetterCaseAndTheSelectedPrinterIsNotReopened) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Office"), LocalPrinter("Label1")};
  TWinPrinter printer(spooler);
  EXPECT_EQ(printer.IndexOf("LABEL1"), 1);
  EXPECT_EQ(printer.IndexOf("Label"), -1);
  EXPECT_EQ(printer.PrinterIndex(), 0);  // Office selected and open
  printer.SelectPrinter("label1");
  EXPECT_EQ(printer.PrinterIndex(), 1);
  EXPECT_EQ(printer.PrinterName(), "Label1");
  // Opened with the name as listed; the previous printer is closed.
  EXPECT_EQ(spooler.CountCalls("Open Label1"), 1);
  EXPECT_EQ(spooler.CountCalls("Close Office"), 1);
  printer.SelectPrinter("LABEL1");
  printer.SelectPrinter("");
  EXPECT_EQ(spooler.CountCalls("Open Label1"), 1);
  EXPECT_EQ(spooler.OpenHandles(), 1);
}

TEST(PrinterErrors, EveryMessageIsRaisedWhereItBelongs) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Label1"), LocalPrinter("Office"), LocalPrinter("Broken")};
  spooler.Default = "Label1";
  spooler.FailSettings = {"Broken"};
  TWinPrinter printer(spooler);

  EXPECT_EQ(RaisedBy([&] { printer.SelectPrinter("Nowhere"); }), "Printer \"Nowhere\" doesn't exist.");
  EXPECT_EQ(RaisedBy([&] { printer.SelectPrinter("broken"); }), "Printer \"broken\" doesn't exist.");
  spooler.FailOpen = {"Office"};
  EXPECT_EQ(RaisedBy([&] { printer.SelectPrinter("Office"); }), "OpenPrinter exception : Access is denied.");
  EXPECT_EQ(printer.PrinterName(), "Label1");  // a failed selection keeps the printer that was selected
  EXPECT_EQ(spooler.OpenHandles(), 1);

  EXPECT_EQ(RaisedBy([&] { printer.EndDoc(); }), "Printer is not printing");
  std::uint64_t written = 7;
  EXPECT_EQ(RaisedBy([&] { printer.Write("x", 1, written); }), "Printer is not in Raw Mode");
  printer.SetRawMode(true);
  printer.BeginDoc();
  EXPECT_EQ(RaisedBy([&] { printer.SetRawMode(true); }), "Printer is printing");
  EXPECT_EQ(RaisedBy([&] { printer.BeginDoc(); }), "Printer is printing");
  printer.EndDoc();
  EXPECT_FALSE(printer.Printing());

  // The first printer of the refreshed list cannot be opened: the previous one stays selected.
  spooler.FailOpen = {};
  printer.SelectPrinter("Office");
  spooler.FailOpen = {"Label1"};
  EXPECT_EQ(RaisedBy([&] { printer.SetToDefaultPrinter(); }), "Unable to set default printer!");
  EXPECT_EQ(printer.PrinterName(), "Office");
  printer.BeginDoc();
  printer.Write("x", 1, written);
  printer.EndDoc();
  EXPECT_EQ(spooler.Documents.back().Printer, "Office");
  EXPECT_EQ(spooler.Documents.back().Bytes, "x");

  TFakeSpooler empty;
  TWinPrinter none(empty);
  EXPECT_EQ(RaisedBy([&] { none.BeginDoc(); }), "Printer handle not defined");
}

TEST(PrinterDocument, OneRawDocumentGoesThroughTheSpoolerInOrder) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Label1")};
  TWinPrinter printer(spooler);
  printer.SelectPrinter("Label1");
  spooler.Calls.clear();
  printer.SetRawMode(true);
  printer.BeginDoc();
  EXPECT_TRUE(printer.Printing());
  std::uint64_t written = 0;
  printer.Write("^XA", 3, written);
  EXPECT_EQ(written, 3u);
  printer.EndDoc();
  EXPECT_EQ(spooler.Calls,
            (std::vector<std::string>{"Driver", "StartDoc RAW", "StartPage", "Write 3", "EndPage", "EndDoc"}));
  // The handle stays open for the next document.
  EXPECT_EQ(spooler.OpenHandles(), 1);
}

TEST(PrinterDocument, TheDriverDecidesTheDataTypeAndThePageCalls) {
  const struct {
    const char* kind;
    std::optional<std::uint32_t> attributes;
    std::vector<std::string> calls;
  } cases[] = {
      {"classic driver", 0x0, {"Driver", "StartDoc RAW", "StartPage", "Write 3", "EndPage", "EndDoc"}},
      {"classic driver, other attributes", 0x1 | 0x4 | 0x100,
       {"Driver", "StartDoc RAW", "StartPage", "Write 3", "EndPage", "EndDoc"}},
      {"XPS-based driver", 0x2, {"Driver", "StartDoc XPS_PASS", "Write 3", "EndDoc"}},
      {"XPS-based driver, other attributes", 0x2 | 0x1 | 0x200, {"Driver", "StartDoc XPS_PASS", "Write 3", "EndDoc"}},
      {"driver query fails", std::nullopt, {"Driver", "StartDoc RAW", "StartPage", "Write 3", "EndPage", "EndDoc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TFakeSpooler spooler;
    spooler.Reported = {LocalPrinter("Label1")};
    spooler.DriverAttributesReported = c.attributes;
    TWinPrinter printer(spooler);
    printer.SelectPrinter("Label1");
    spooler.Calls.clear();
    printer.SetRawMode(true);
    printer.BeginDoc();
    std::uint64_t written = 0;
    printer.Write("^XA", 3, written);
    printer.EndDoc();
    EXPECT_EQ(spooler.Calls, c.calls);
    ASSERT_EQ(spooler.Documents.size(), 1u);
    EXPECT_EQ(spooler.Documents[0].Bytes, "^XA");
    EXPECT_TRUE(spooler.Documents[0].Ended);
  }
}

TEST(PrinterDocument, ARefusedDocumentOrPageRaisesTheSpoolersReasonAndLeavesNoDocument) {
  const struct {
    const char* refusal;
    bool refuseDocument, failPage;
    std::string message;
    std::vector<std::string> calls;
  } cases[] = {
      {"StartDocPrinter", true, false, "The printer refused the document: Access is denied.",
       {"Driver", "StartDoc RAW", "Close Label1"}},
      {"StartPagePrinter", false, true, "The printer refused the document: The printer is out of paper.",
       {"Driver", "StartDoc RAW", "StartPage", "Abort", "Close Label1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    TFakeSpooler spooler;
    spooler.Reported = {LocalPrinter("Label1")};
    spooler.RefuseDocument = c.refuseDocument;
    spooler.FailStartPage = c.failPage;
    TWinPrinter printer(spooler);
    printer.SelectPrinter("Label1");
    printer.SetRawMode(true);
    spooler.Calls.clear();
    EXPECT_EQ(RaisedBy([&] { printer.BeginDoc(); }), c.message);
    EXPECT_EQ(spooler.Calls, c.calls);
    EXPECT_FALSE(printer.Printing());
    EXPECT_EQ(spooler.OpenHandles(), 0);
    for (const TFakeSpooler::TDocument& doc : spooler.Documents) EXPECT_TRUE(doc.Aborted && !doc.Ended);

    // The next selection opens the printer again, and its document goes through.
    spooler.RefuseDocument = spooler.FailStartPage = false;
    printer.SelectPrinter("Label1");
    printer.BeginDoc();
    std::uint64_t written = 0;
    printer.Write("^XA", 3, written);
    printer.EndDoc();
    ASSERT_FALSE(spooler.Documents.empty());
    EXPECT_EQ(spooler.Documents.back().Bytes, "^XA");
    EXPECT_TRUE(spooler.Documents.back().Ended);
  }
}

TEST(PrinterDocument, AnAbortedDocumentIsDeletedAndThePrinterClosed) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Label1")};
  TWinPrinter printer(spooler);
  printer.AbortDoc();  // no document: nothing happens
  EXPECT_FALSE(spooler.Called("Abort"));
  printer.SelectPrinter("Label1");
  printer.SetRawMode(true);
  printer.BeginDoc();
  std::uint64_t written = 0;
  printer.Write("^XA^FDhalf", 10, written);
  spooler.Calls.clear();
  printer.AbortDoc();
  EXPECT_EQ(spooler.Calls, (std::vector<std::string>{"Abort", "Close Label1"}));
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_TRUE(spooler.Documents[0].Aborted);
  EXPECT_FALSE(spooler.Documents[0].Ended);
  EXPECT_FALSE(printer.Printing());
  EXPECT_EQ(spooler.OpenHandles(), 0);

  // A spooler that raises while aborting still leaves the printer closed and raises nothing.
  printer.SelectPrinter("Label1");
  printer.BeginDoc();
  spooler.Raise = {"Abort"};
  printer.AbortDoc();
  EXPECT_FALSE(printer.Printing());
  EXPECT_EQ(spooler.OpenHandles(), 0);
}

TEST(PrinterDocument, ADocumentTheSpoolerFailsToEndIsReported) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Label1")};
  spooler.FailEndDocument = true;
  TWinPrinter printer(spooler);
  printer.SetRawMode(true);
  printer.BeginDoc();
  std::uint64_t written = 0;
  printer.Write("^XA", 3, written);
  EXPECT_EQ(RaisedBy([&] { printer.EndDoc(); }), "The spooler did not take the document: The spooler service is not running.");
  EXPECT_FALSE(printer.Printing());
  // The printer stays usable for the next document.
  spooler.FailEndDocument = false;
  printer.BeginDoc();
  printer.Write("^XZ", 3, written);
  EXPECT_EQ(RaisedBy([&] { printer.EndDoc(); }), "(nothing raised)");
  ASSERT_EQ(spooler.Documents.size(), 2u);
  EXPECT_TRUE(spooler.Documents[1].Ended);
  EXPECT_EQ(spooler.Documents[1].Bytes, "^XZ");
}

TEST(PrinterDocument, AWriteOffersAtMostWhatOneSpoolerCallTakes) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Label1")};
  spooler.KeepBytes = false;  // the fake counts and never reads the (absent) data
  TWinPrinter printer(spooler);
  printer.SetRawMode(true);
  printer.BeginDoc();
  std::uint64_t written = 0;
  const char byte = 0;
  printer.Write(&byte, 5ull << 30, written);  // 5 GiB
  printer.EndDoc();
  EXPECT_EQ(spooler.Offered, (std::vector<std::uint64_t>{0xFFFFFFFFull}));
  EXPECT_EQ(written, 0xFFFFFFFFull);
}

TEST(PrinterHandles, AFaultWhileAPrinterIsOpenedLeavesItClosedAndTheSelectionAsItWas) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Office"), LocalPrinter("Label1")};
  {
    TWinPrinter printer(spooler);
    EXPECT_EQ(printer.PrinterIndex(), 0);
    spooler.Raise = {"Settings"};
    EXPECT_THROW(printer.SelectPrinter("Label1"), std::runtime_error);
    EXPECT_EQ(spooler.CountCalls("Close Label1"), 1);
    EXPECT_EQ(spooler.OpenHandles(), 1);  // Office's only
    EXPECT_EQ(printer.PrinterName(), "Office");
  }
  EXPECT_EQ(spooler.OpenHandles(), 0);
}

TEST(PrinterHandles, AFaultWhileTheDefaultIsSelectedKeepsThePreviousPrinterOpenAndSelected) {
  for (const char* fault : {"Enum", "Open", "Settings"}) {
    SCOPED_TRACE(fault);
    TFakeSpooler spooler;
    spooler.Reported = {LocalPrinter("Office"), LocalPrinter("Label1")};
    {
      TWinPrinter printer(spooler);
      printer.SelectPrinter("Label1");
      spooler.Raise = {fault};
      EXPECT_THROW(printer.SetToDefaultPrinter(), std::runtime_error);
      spooler.Raise.clear();
      EXPECT_EQ(printer.PrinterIndex(), 1);
      EXPECT_EQ(spooler.OpenHandles(), 1);
      // Still open: a document goes to it without opening it again.
      const int opens = spooler.CountCalls("Open Label1");
      printer.SetRawMode(true);
      printer.BeginDoc();
      std::uint64_t written = 0;
      printer.Write("^XA", 3, written);
      printer.EndDoc();
      EXPECT_EQ(spooler.CountCalls("Open Label1"), opens);
      ASSERT_EQ(spooler.Documents.size(), 1u);
      EXPECT_EQ(spooler.Documents[0].Printer, "Label1");
    }
    EXPECT_EQ(spooler.OpenHandles(), 0);
  }
}

TEST(PrinterHandles, EveryPrinterOpenedIsClosedWhenThePrinterObjectGoes) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Office"), LocalPrinter("Label1"), LocalPrinter("Archive")};
  {
    TWinPrinter printer(spooler);
    printer.SelectPrinter("Label1");
    printer.SelectPrinter("Archive");
    printer.SetToDefaultPrinter();
    spooler.FailOpen = {"Office"};
    spooler.Reported.push_back(LocalPrinter("New"));
    EXPECT_EQ(RaisedBy([&] { printer.SetToDefaultPrinter(); }), "Unable to set default printer!");
    EXPECT_EQ(spooler.OpenHandles(), 1);
  }
  EXPECT_EQ(spooler.OpenHandles(), 0);
}

}  // namespace
}  // namespace vantrelo

namespace vantrelo {
namespace {

// Where an installed printer can be asked: only a standard TCP/IP port that sends raw jobs gives an
// address, with its own port number.
TEST(PrinterPort, OnlyARawTcpIpPortGivesAnAddress) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Zebra", "IP_10.0.0.7"), LocalPrinter("Lpr", "IP_10.0.0.8"),
                      LocalPrinter("Usb"), LocalPrinter("Six", "IP_fe80::1"), LocalPrinter("Odd", "IP_odd"),
                      LocalPrinter("Locked", "IP_locked"), SharedPrinter("\\\\srv\\Zebra")};
  spooler.PortConfigs = {{"IP_10.0.0.7", {"10.0.0.7", kRawTcpProtocol, 6101}},
                         {"IP_10.0.0.8", {"10.0.0.8", kLprProtocol, 515}},
                         {"IP_fe80::1", {"fe80::1", kRawTcpProtocol, 9100}},
                         {"IP_odd", {"bad host!", kRawTcpProtocol, 9100}}};
  spooler.FailPortConfig = {"IP_locked"};
  TWinPrinter printer(spooler);
  auto text = [&](const std::string& name) {
    const TResult<std::optional<TPrinterAddress>> a = printer.PortAddress(name);
    if (!a) return "error: " + a.Error().text;
    return a.Value() ? a.Value()->Text() : std::string("none");
  };
  EXPECT_EQ(text("zebra"), "10.0.0.7:6101");
  EXPECT_EQ(text("Lpr"), "none");
  EXPECT_EQ(text("Usb"), "none");
  EXPECT_EQ(text("Six"), "[fe80::1]:9100");
  EXPECT_EQ(text("Odd"), "none");
  EXPECT_EQ(text("Locked"), "error: Access is denied.");
  EXPECT_EQ(text("\\\\srv\\Zebra"), "none");  // its port is the server's
  EXPECT_FALSE(spooler.Called("PortConfig IP_10.0.0.5"));
  EXPECT_EQ(text("Nobody"), "error: Printer \"Nobody\" doesn't exist.");
}

}  // namespace
}  // namespace vantrelo
