// Printing a file as one raw document, over the fake spooler and real files: the pieces, the
// abort of a document that cannot be completed, the driver's data type, and every handle closed.
#include "printing/raw_print.h"

#include <windows.h>
#include <winioctl.h>

#include "base/paths.h"
#include "base/system_error.h"
#include "printing/confirm.h"
#include "printing/confirmed_print.h"
#include "printing/print_file_win32.h"
#include "printing_fixture.h"

namespace vantrelo {
namespace {

// Sets faults on the fake spooler, prints a real file from the temporary folder and checks what
// the fake recorded: the documents, the size offered by each write and the calls by name. The
// small helpers build contents in which damage would show and test whether a file was let go. The
// fake's records pile up over a whole test, so loops over cases clear them, or make a fresh
// spooler and printer where a fault must not reach the next case. Error texts are compared by
// their words, so a change of wording in the printing code shows up here.
std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

// A file of `size` bytes that takes no disk space: zeros with a few marked bytes.
std::string SparseFile(const TTempFolder& folder, const std::string& name, std::uint64_t size,
                       const std::map<std::uint64_t, char>& marks) {
  const std::string path = folder.Path(name);
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  DWORD ignored = 0;
  // The sparse mark has to come before the file is extended, or the gaps could take real disk
  // space. The result is not checked: without sparse support the contents are the same and only
  // the space differs.
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  // The gaps between the marks are never written and read back as zeros.
  for (const auto& [offset, value] : marks) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    WriteFile(h, &value, 1, &ignored, nullptr);
  }
  // SetEndOfFile works at the file pointer, so the pointer is moved to the wanted size first. The
  // last mark may lie well before it.
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  SetFilePointerEx(h, end, nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  CloseHandle(h);
  return path;
}

// Bytes that differ with their offset, so a piece out of place or sent twice shows.
std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  // The product alone repeats every 256 bytes; adding i / 251 breaks that. Byte 0 is 0, and byte
  // 256 would be 0 again but becomes 1, since 256 / 251 is 1.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

// True when nobody holds the file open: only then can it be opened with no sharing at all.
bool NobodyHolds(const std::string& file) {
  // A share mode of 0 makes the open fail while another handle is open, one of this process
  // included. A missing file gives false too, so this is asked only about files the test has
  // written.
  HANDLE h = CreateFileW(Wide(file).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

class RawPrint : public TPrintingTest {
 protected:
  // Turns the outcome into text, so one comparison checks both that the print failed and what it
  // said. A print that succeeds shows up as a mismatch with "(nothing raised)".
  std::string RaisedBy(const std::string& file, const std::string& printerName) {
    try {
      PrintRawFile(printer, file, TPrintTarget::Installed(printerName));
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(nothing raised)";
  }
};

// The piece size in the 64-bit type in which the fake records offered sizes, so multiples of it
// compare directly with those records.
constexpr std::uint64_t kPiece = kPrintPieceSize;

TEST_F(RawPrint, EveryByteValueArrivesUnchangedInOneDocument) {
  const std::string bytes = AllByteValues() + "\r\n\x1A\0^XA^XZ" + AllByteValues();
  const std::string file = folder.Write("all.prn", bytes);
  // The name is matched whatever its case, and the document then carries the spelling the spooler
  // lists.
  PrintRawFile(printer, file, TPrintTarget::Installed("office"));
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_EQ(spooler.Documents[0].Printer, "Office");
  EXPECT_EQ(spooler.Documents[0].Bytes, bytes);
  EXPECT_TRUE(spooler.Documents[0].PageEnded);
  EXPECT_TRUE(spooler.Documents[0].Ended);
  EXPECT_EQ(spooler.Offered, (std::vector<std::uint64_t>{bytes.size()}));  // one write holds it all
  EXPECT_FALSE(printer.Printing());
}

TEST_F(RawPrint, PiecesArriveInOrderAndAddUpToTheFile) {
  // The sizes lie around the edge of a piece. A file of exactly one piece must give one write,
  // with no empty write after it, and one byte more must give a second write of 1.
  const struct {
    std::uint64_t size;
    std::vector<std::uint64_t> offered;
  } cases[] = {
      {kPiece - 1, {kPiece - 1}},
      {kPiece, {kPiece}},
      {kPiece + 1, {kPiece, 1}},
      {2 * kPiece + 1000, {kPiece, kPiece, 1000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    spooler.Documents.clear();
    spooler.Offered.clear();
    const std::string bytes = Pattern(static_cast<size_t>(c.size));
    PrintRawFile(printer, folder.Write("spool.prn", bytes), TPrintTarget::Installed("Label1"));
    EXPECT_EQ(spooler.Offered, c.offered);
    ASSERT_EQ(spooler.Documents.size(), 1u);
    // Compared inside EXPECT_TRUE so that a failure does not print whole pieces of binary data.
    EXPECT_TRUE(spooler.Documents[0].Bytes == bytes);
    EXPECT_TRUE(spooler.Documents[0].Ended);
  }
}

TEST_F(RawPrint, EachWriteOffersTheRestOfItsPiece) {
  const std::string bytes = Pattern(kPiece + 1000);
  spooler.AcceptPerCall = 100000;
  PrintRawFile(printer, folder.Write("spool.prn", bytes), TPrintTarget::Installed("Label1"));
  // With 100000 bytes taken per call, the first piece needs three writes, each starting where the
  // last one stopped. The final 1000 bytes are not joined to the rest of the first piece. The list
  // holds for a piece size above 200000 and up to 300000.
  EXPECT_EQ(spooler.Offered, (std::vector<std::uint64_t>{kPiece, kPiece - 100000, kPiece - 200000, 1000}));
  EXPECT_TRUE(spooler.Documents.at(0).Bytes == bytes);
}

TEST_F(RawPrint, ASpoolerThatStopsAcceptingGetsTheDocumentAbortedAndTheShortfallReported) {
  // The first case stops inside the first piece, the second 10 bytes into the second one, so the
  // reported count has to add up over pieces.
  const struct {
    std::uint64_t size, accepted;
  } cases[] = {{1024, 512}, {2 * kPiece, kPiece + 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    spooler.Documents.clear();
    spooler.AcceptTotal = c.accepted;
    const std::string file = folder.Write("label.zpl", Pattern(static_cast<size_t>(c.size)));
    EXPECT_EQ(RaisedBy(file, "Label1"), "Only " + std::to_string(c.accepted) + " of " + std::to_string(c.size) +
                                            " bytes were sent to the printer.");
    ASSERT_EQ(spooler.Documents.size(), 1u);
    EXPECT_EQ(spooler.Documents[0].Accepted, c.accepted);
    // What was accepted never prints: the document is deleted, not ended.
    EXPECT_TRUE(spooler.Documents[0].Aborted);
    EXPECT_FALSE(spooler.Documents[0].Ended);
    EXPECT_FALSE(printer.Printing());
    EXPECT_TRUE(NobodyHolds(file));
  }
}

TEST_F(RawPrint, AReadFailureInTheMiddleAbortsTheDocument) {
  // Another program cuts the file short while the first piece is being sent: the size taken at
  // the start is never reached. (A range it locks would fail the read on Windows; Wine lets a
  // read pass a lock.)
  const std::string file = folder.Write("spool.prn", Pattern(3 * kPiece));
  // This handle can write, so the print's own open succeeds only if it shares writing, and this
  // one has to share reading in turn.
  HANDLE other = CreateFileW(Wide(file).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  spooler.OnWrite = [&](const TFakeSpooler::TDocument& doc) {
    // The fake has already counted the bytes when it calls this, so the first piece alone matches.
    // The cut leaves 7 bytes of the second piece, too few for the read that follows.
    if (doc.Accepted != kPiece) return;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(kPiece + 7);
    SetFilePointerEx(other, at, nullptr, FILE_BEGIN);
    EXPECT_TRUE(SetEndOfFile(other));
  };
  EXPECT_EQ(RaisedBy(file, "Label1"), "Stream read error");
  // Closed before NobodyHolds is asked, which would otherwise find this handle instead of one left
  // by the print.
  CloseHandle(other);
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_EQ(spooler.Documents[0].Accepted, kPiece);
  EXPECT_TRUE(spooler.Documents[0].Aborted);
  EXPECT_FALSE(spooler.Documents[0].Ended);
  EXPECT_FALSE(printer.Printing());
  EXPECT_TRUE(NobodyHolds(file));
}

TEST_F(RawPrint, BytesAddedWhileItPrintsAreNotSent) {
  const std::string bytes = Pattern(2 * kPiece);
  const std::string file = folder.Write("log.prn", bytes);
  // With append access alone, each write lands at the end of the file, wherever the print is
  // reading.
  HANDLE writer = CreateFileW(Wide(file).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // Each write to the spooler makes the file four bytes longer. A print that read until the end of
  // the file would send "more" as well; the comparison below holds only if the length is settled
  // at the start.
  spooler.OnWrite = [&](const TFakeSpooler::TDocument&) {
    DWORD ignored = 0;
    WriteFile(writer, "more", 4, &ignored, nullptr);
  };
  PrintRawFile(printer, file, TPrintTarget::Installed("Label1"));
  CloseHandle(writer);
  EXPECT_TRUE(spooler.Documents.at(0).Bytes == bytes);
  EXPECT_TRUE(spooler.Documents[0].Ended);
}

TEST_F(RawPrint, ARefusedDocumentSaysWhyAndLeavesNoDocument) {
  const std::string file = folder.Write("label.zpl", std::string(1024, 'A'));
  spooler.RefuseDocument = true;
  EXPECT_EQ(RaisedBy(file, "Label1"), "The printer refused the document: Access is denied.");
  EXPECT_TRUE(spooler.Documents.empty());
  spooler.RefuseDocument = false;
  spooler.FailStartPage = true;
  // Here the spooler already holds a document when its page is refused, so it has to be aborted.
  // The refusal above came earlier and left nothing to abort.
  EXPECT_EQ(RaisedBy(file, "Label1"), "The printer refused the document: The printer is out of paper.");
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_TRUE(spooler.Documents[0].Aborted);
  // The calls of both failed prints are still on record, so this is checked before the next print,
  // which does write and end its document.
  EXPECT_FALSE(spooler.Called("Write"));
  EXPECT_FALSE(spooler.Called("EndDoc"));
  // The next print to the same printer works again.
  spooler.FailStartPage = false;
  PrintRawFile(printer, file, TPrintTarget::Installed("Label1"));
  ASSERT_EQ(spooler.Documents.size(), 2u);
  EXPECT_EQ(spooler.Documents[1].Accepted, 1024u);
  EXPECT_TRUE(spooler.Documents[1].Ended);
}

TEST_F(RawPrint, AnXpsDriverGetsTheBytesPassedThroughWithoutPages) {
  const std::string bytes = Pattern(kPiece + 5);
  const std::string file = folder.Write("label.zpl", bytes);
  // Attributes of 0x2 choose XPS_PASS without page calls. Attributes of 0x0, and a driver that
  // reports none, both give RAW with a page.
  const struct {
    std::optional<std::uint32_t> driver;
    std::string dataType;
    bool pages;
  } cases[] = {{0x2, "XPS_PASS", false}, {0x0, "RAW", true}, {std::nullopt, "RAW", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dataType);
    spooler.Documents.clear();
    // Otherwise a StartPage from one RAW case would still count in the next and hide a missing
    // call.
    spooler.Calls.clear();
    // One printer object prints every case, so the attributes have to be taken anew for each
    // document.
    spooler.DriverAttributesReported = c.driver;
    PrintRawFile(printer, file, TPrintTarget::Installed("Label1"));
    ASSERT_EQ(spooler.Documents.size(), 1u);
    EXPECT_EQ(spooler.Documents[0].DataType, c.dataType);
    EXPECT_TRUE(spooler.Documents[0].Bytes == bytes);
    EXPECT_TRUE(spooler.Documents[0].Ended);
    EXPECT_EQ(spooler.Called("StartPage"), c.pages);
    EXPECT_EQ(spooler.Called("EndPage"), c.pages);
  }
}

TEST_F(RawPrint, NoFileOrPrinterIsLeftOpenOnAnyPath) {
  const std::string bytes = Pattern(2 * kPiece);
  const struct {
    const char* path;
    std::function<void(TFakeSpooler&)> fault;
    bool raises;
  } cases[] = {
      {"printed", [](TFakeSpooler&) {}, false},
      {"printer cannot be opened", [](TFakeSpooler& s) { s.FailOpen = {"Label1"}; }, true},
      {"document refused", [](TFakeSpooler& s) { s.RefuseDocument = true; }, true},
      {"page refused", [](TFakeSpooler& s) { s.FailStartPage = true; }, true},
      {"spooler stops accepting", [](TFakeSpooler& s) { s.AcceptTotal = kPiece + 1; }, true},
      {"spooler fault while writing", [](TFakeSpooler& s) { s.Raise = {"Write"}; }, true},
      {"spooler fault while aborting",
       [](TFakeSpooler& s) {
         // The abort is reached only after a short write, so the spooler takes a single byte
         // before the abort itself raises.
         s.AcceptTotal = 1;
         s.Raise = {"Abort"};
       },
       true},
      {"document not ended", [](TFakeSpooler& s) { s.FailEndDocument = true; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string file = folder.Write("spool.prn", bytes);
    // Faults stay set on a spooler, so each case gets its own. It is declared outside the inner
    // block to outlive the printer object, whose handles are counted once it is gone.
    TFakeSpooler own;
    own.Reported = {LocalPrinter("Label1")};
    c.fault(own);
    {
      TWinPrinter printerObject(own);
      bool raised = false;
      try {
        PrintRawFile(printerObject, file, TPrintTarget::Installed("Label1"));
      } catch (const std::exception&) {
        raised = true;
      }
      EXPECT_EQ(raised, c.raises);
      EXPECT_FALSE(printerObject.Printing());
      EXPECT_TRUE(NobodyHolds(file));
      EXPECT_LE(own.OpenHandles(), 1);  // at most the selected printer, kept for the next document
    }
    // Destroying the printer object has to close the handle it kept.
    EXPECT_EQ(own.OpenHandles(), 0);
  }
}

TEST_F(RawPrint, APrinterNeverReachedIsToldFromOneThatFailedPartWay) {
  const std::string file = folder.Write("label.zpl", Pattern(2 * kPiece));
  // What decides is whether the document was started. A failed open or a refused document is
  // Unreached; a shortfall after one whole piece, or a failed end, is Printer.
  const struct {
    const char* what;
    std::function<void(TFakeSpooler&)> fault;
    TPrintFailure failure;
  } cases[] = {
      {"printer cannot be opened", [](TFakeSpooler& s) { s.FailOpen = {"Label1"}; }, TPrintFailure::Unreached},
      {"document refused", [](TFakeSpooler& s) { s.RefuseDocument = true; }, TPrintFailure::Unreached},
      {"spooler stops accepting", [](TFakeSpooler& s) { s.AcceptTotal = kPiece; }, TPrintFailure::Printer},
      {"document not ended", [](TFakeSpooler& s) { s.FailEndDocument = true; }, TPrintFailure::Printer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeSpooler own;
    own.Reported = {LocalPrinter("Label1")};
    c.fault(own);
    TWinPrinter printerObject(own);
    TPrintProgress progress;
    // The kind of failure is left in the progress object and the exception is still raised, so a
    // caller gets both.
    EXPECT_THROW(PrintRawFile(printerObject, file, TPrintTarget::Installed("Label1"), {nullptr, &progress}),
                 std::exception);
    EXPECT_EQ(progress.failure.load(), c.failure);
  }
  // The spooler has no fault here, so the failure comes from the file alone.
  TPrintProgress missing;
  EXPECT_THROW(PrintRawFile(printer, folder.Path("missing.zpl"), TPrintTarget::Installed("Label1"), {nullptr, &missing}),
               std::exception);
  EXPECT_EQ(missing.failure.load(), TPrintFailure::File);
}

TEST_F(RawPrint, PrinterErrorsPassThroughWithTheirMessage) {
  // Only Office fails to open, so the same printer object can go on to Label1 below.
  spooler.FailOpen = {"Office"};
  const std::string file = folder.Write("label.zpl", "^XA^XZ");
  EXPECT_EQ(RaisedBy(file, "Office"), "OpenPrinter exception : Access is denied.");
  EXPECT_FALSE(spooler.Called("StartDoc"));
  // Every byte accepted, but the document never ended: that is no print.
  spooler.FailEndDocument = true;
  EXPECT_EQ(RaisedBy(file, "Label1"), "The spooler did not take the document: The spooler service is not running.");
  EXPECT_FALSE(printer.Printing());
}

TEST_F(RawPrint, FilesThatCannotBeReadNeverReachTheSpooler) {
  const std::string empty = folder.Write("empty.zpl", "");
  const std::string locked = folder.Write("locked.zpl", "^XA^XZ");
  std::filesystem::create_directories(std::filesystem::path(Wide(folder.Path("folder.zpl"))));
  // Another program holds this one without letting others read it.
  HANDLE holder = CreateFileW(Wide(locked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);

  const std::string missing = folder.Path("missing.zpl");
  EXPECT_EQ(RaisedBy(empty, "Label1"), "The file is empty.");
  // The reason is taken from the system for the same error code, so the test does not depend on
  // the language of Windows.
  EXPECT_EQ(RaisedBy(locked, "Label1"),
            "Unable to open file \"" + locked + "\": " + SystemErrorText(ERROR_SHARING_VIOLATION));
  // rfind from position 0 can match only at the start, so a result of 0 means the message begins
  // with this text. The system's reason after it is left open.
  EXPECT_EQ(RaisedBy(missing, "Label1").rfind("Unable to open file \"" + missing + "\": ", 0), 0u);
  EXPECT_EQ(RaisedBy(folder.Path("folder.zpl"), "Label1").rfind("Unable to open file \"", 0), 0u);
  CloseHandle(holder);

  EXPECT_FALSE(spooler.Called("StartDoc"));
  // The file is opened and measured before the printer is, so a bad file does not even open a
  // printer handle.
  EXPECT_FALSE(spooler.Called("Open"));
  EXPECT_TRUE(spooler.Documents.empty());
}

TEST_F(RawPrint, AFileBeingWrittenWithReadSharingIsPrintedAsItStands) {
  const std::string file = folder.Write("log.prn", "first part");
  // The writer shares reading but keeps its own write access, so the print must allow others to
  // write or its open would fail.
  HANDLE writer = CreateFileW(Wide(file).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  PrintRawFile(printer, file, TPrintTarget::Installed("Label1"));
  CloseHandle(writer);
  EXPECT_EQ(spooler.Documents.at(0).Bytes, "first part");
}

TEST_F(RawPrint, UnicodeAndLongPathsAreOpened) {
  std::string name = "\xE6\x97\xA5\xE6\x9C\xAC-\xC3\xA9tiquette.zpl";  // 日本-étiquette.zpl
  EXPECT_TRUE(FileExists(folder.Write(name, "^XA^FDUnicode^XZ")));
  PrintRawFile(printer, folder.Path(name), TPrintTarget::Installed("Label1"));

  // A path well past the classic 260-character limit, given without any prefix.
  std::wstring deep = Wide(folder.Path());
  // Six folders of 60 letters add 366 characters with their separators. Each name is within the
  // limit for a single name; only the whole path is too long.
  for (int i = 0; i < 6; ++i) deep += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + i));
  // The prefix lets the test itself create the long path. The print below gets the path without it
  // and has to cope alone.
  std::filesystem::create_directories(std::filesystem::path(L"\\\\?\\" + deep));
  const std::string longFile = Narrow(deep) + "\\label.zpl";
  ASSERT_GT(longFile.size(), 400u);
  {
    // The inner block closes the stream before the print, so the text has left its buffer.
    std::ofstream out(std::filesystem::path(L"\\\\?\\" + Wide(longFile)), std::ios::binary);
    out << "^XA^FDLong^XZ";
  }
  EXPECT_TRUE(FileExists(longFile));
  EXPECT_FALSE(FileExists(Narrow(deep)));  // a folder is no file
  PrintRawFile(printer, longFile, TPrintTarget::Installed("Label1"));
  ASSERT_EQ(spooler.Documents.size(), 2u);
  EXPECT_EQ(spooler.Documents[0].Bytes, "^XA^FDUnicode^XZ");
  EXPECT_EQ(spooler.Documents[1].Bytes, "^XA^FDLong^XZ");
}

TEST_F(RawPrint, FilesOfTwoGibibytesAndMoreAreNeitherCutNorMiscounted) {
  const std::uint64_t size = (2ull << 30) + 1;  // one byte past what a signed 32-bit count holds
  // 2147483647, the largest signed 32-bit value, is the offset of the marked byte just before such
  // a count would overflow.
  const std::uint64_t last32 = (2ull << 30) - 1;
  const std::string file = SparseFile(folder, "big.prn", size, {{0, 'A'}, {last32, 'B'}, {size - 1, 'Z'}});
  // The fake then does not hold two gibibytes in memory; it notes just the bytes at the probed
  // offsets, where -1 stands for a byte not received.
  spooler.KeepBytes = false;
  spooler.Probes = {{0, -1}, {last32, -1}, {size - 1, -1}};
  spooler.AcceptTotal = size - 1;  // all but the last byte: both counts are past 2^31
  EXPECT_EQ(RaisedBy(file, "Label1"), "Only 2147483648 of 2147483649 bytes were sent to the printer.");
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_EQ(spooler.Documents[0].Accepted, size - 1);
  EXPECT_TRUE(spooler.Documents[0].Aborted);
  // Whole pieces, then the last byte, refused.
  ASSERT_EQ(spooler.Offered.size(), (size - 1) / kPiece + 1);
  // The accepted 2147483648 bytes divide into whole pieces with nothing over, so the refused last
  // byte is an offer of its own.
  EXPECT_EQ(std::count(spooler.Offered.begin(), spooler.Offered.end(), kPiece), static_cast<long>((size - 1) / kPiece));
  EXPECT_EQ(spooler.Offered.back(), 1u);
  EXPECT_EQ(spooler.Probes, (std::map<std::uint64_t, int>{{0, 'A'}, {last32, 'B'}, {size - 1, -1}}));
}

// A job the spooler has handed on, asked about again when its printer's port gives no address:
// one sentence that says so and not to send it again.
TEST_F(RawPrint, AskingAgainWithoutAnAddressSaysWhyInOneSentence) {
  // The trace alone makes this a job already handed on; nothing is printed first.
  TConfirmTrace trace;
  trace.handed = true;
  TConfirmRequest request;
  request.trace = &trace;
  try {
    ConfirmAgain(printer, TPrintTarget::Installed("Label1"), {nullptr, nullptr, &request});
    FAIL() << "confirmed";
  } catch (const ENotConfirmed& e) {
    EXPECT_STREQ(e.what(),
                 "the spooler has handed the job to the printer, which can no longer be asked whether it printed it: "
                 "its port gives no network address to ask it at. Do not send it again.");
  }
  // Asking again must not send the job again.
  EXPECT_EQ(spooler.Documents.size(), 0u);
}

}  // namespace
}  // namespace vantrelo
