// Printing a file as one raw document, over the fake spooler and real files.
#include "printing/raw_print.h"

#include <windows.h>
#include <winioctl.h>

#include <new>

#include "base/system_error.h"
#include "printing_fixture.h"

namespace vantrelo {
namespace {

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
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  for (const auto& [offset, value] : marks) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    WriteFile(h, &value, 1, &ignored, nullptr);
  }
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  SetFilePointerEx(h, end, nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  CloseHandle(h);
  return path;
}

class RawPrint : public TPrintingTest {
 protected:
  std::string RaisedBy(const std::string& file, const std::string& printerName) {
    try {
      PrintRawFile(printer, file, printerName);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "(nothing raised)";
  }
};

TEST_F(RawPrint, EveryByteValueArrivesUnchangedInOneDocument) {
  const std::string bytes = AllByteValues() + "\r\n\x1A\0^XA^XZ" + AllByteValues();
  const std::string file = folder.Write("all.prn", bytes);
  PrintRawFile(printer, file, "office");
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_EQ(spooler.Documents[0].Printer, "Office");
  EXPECT_EQ(spooler.Documents[0].Bytes, bytes);
  EXPECT_TRUE(spooler.Documents[0].PageEnded);
  EXPECT_TRUE(spooler.Documents[0].Ended);
  EXPECT_EQ(spooler.Offered, (std::vector<std::uint64_t>{bytes.size()}));  // one write holds it all
  EXPECT_FALSE(printer.Printing());
}

TEST_F(RawPrint, EachWriteOffersAllRemainingBytes) {
  const std::string bytes(1000, 'Z');
  spooler.AcceptPerCall = 300;
  PrintRawFile(printer, folder.Write("label.zpl", bytes), "Label1");
  EXPECT_EQ(spooler.Offered, (std::vector<std::uint64_t>{1000, 700, 400, 100}));
  EXPECT_EQ(spooler.Documents.at(0).Bytes, bytes);
}

TEST_F(RawPrint, ASpoolerThatStopsAcceptingGetsTheDocumentEndedAndTheShortfallReported) {
  std::string bytes;
  for (int i = 0; i < 1024; ++i) bytes.push_back(static_cast<char>(i * 7));
  spooler.AcceptTotal = 512;
  const std::string file = folder.Write("label.zpl", bytes);
  EXPECT_EQ(RaisedBy(file, "Label1"), "Only 512 of 1024 bytes were sent to the printer.");
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_EQ(spooler.Documents[0].Bytes, bytes.substr(0, 512));
  EXPECT_TRUE(spooler.Documents[0].Ended);
  EXPECT_FALSE(printer.Printing());
}

TEST_F(RawPrint, ARefusedDocumentReportsNothingSent) {
  spooler.RefuseDocument = true;
  const std::string file = folder.Write("label.zpl", std::string(1024, 'A'));
  EXPECT_EQ(RaisedBy(file, "Label1"), "Only 0 of 1024 bytes were sent to the printer.");
  EXPECT_TRUE(spooler.Documents.empty());
  // The next print to the same printer works again.
  spooler.RefuseDocument = false;
  PrintRawFile(printer, file, "Label1");
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_EQ(spooler.Documents[0].Accepted, 1024u);
}

TEST_F(RawPrint, PrinterErrorsPassThroughWithTheirMessage) {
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
  EXPECT_EQ(RaisedBy(locked, "Label1"),
            "Unable to open file \"" + locked + "\": " + SystemErrorText(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(RaisedBy(missing, "Label1").rfind("Unable to open file \"" + missing + "\": ", 0), 0u);
  EXPECT_EQ(RaisedBy(folder.Path("folder.zpl"), "Label1").rfind("Unable to open file \"", 0), 0u);
  CloseHandle(holder);

  EXPECT_FALSE(spooler.Called("StartDoc"));
  EXPECT_FALSE(spooler.Called("Open"));
  EXPECT_TRUE(spooler.Documents.empty());
}

TEST_F(RawPrint, AFileBeingWrittenWithReadSharingIsPrintedAsItStands) {
  const std::string file = folder.Write("log.prn", "first part");
  HANDLE writer = CreateFileW(Wide(file).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  PrintRawFile(printer, file, "Label1");
  CloseHandle(writer);
  EXPECT_EQ(spooler.Documents.at(0).Bytes, "first part");
}

TEST_F(RawPrint, TheFileIsClosedBeforeThePrinterIsTouched) {
  const std::string file = folder.Write("label.zpl", "^XA^XZ");
  bool exclusive = false;
  spooler.OnStartDocument = [&] {
    HANDLE h = CreateFileW(Wide(file).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    exclusive = h != INVALID_HANDLE_VALUE;
    if (exclusive) CloseHandle(h);
  };
  PrintRawFile(printer, file, "Label1");
  EXPECT_TRUE(exclusive);
}

TEST_F(RawPrint, UnicodeAndLongPathsAreOpened) {
  std::string name = "\xE6\x97\xA5\xE6\x9C\xAC-\xC3\xA9tiquette.zpl";  // 日本-étiquette.zpl
  EXPECT_TRUE(FileExists(folder.Write(name, "^XA^FDUnicode^XZ")));
  PrintRawFile(printer, folder.Path(name), "Label1");

  // A path well past the classic 260-character limit, given without any prefix.
  std::wstring deep = Wide(folder.Path());
  for (int i = 0; i < 6; ++i) deep += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + i));
  std::filesystem::create_directories(std::filesystem::path(L"\\\\?\\" + deep));
  const std::string longFile = Narrow(deep) + "\\label.zpl";
  ASSERT_GT(longFile.size(), 400u);
  {
    std::ofstream out(std::filesystem::path(L"\\\\?\\" + Wide(longFile)), std::ios::binary);
    out << "^XA^FDLong^XZ";
  }
  EXPECT_TRUE(FileExists(longFile));
  EXPECT_FALSE(FileExists(Narrow(deep)));  // a folder is no file
  PrintRawFile(printer, longFile, "Label1");
  ASSERT_EQ(spooler.Documents.size(), 2u);
  EXPECT_EQ(spooler.Documents[0].Bytes, "^XA^FDUnicode^XZ");
  EXPECT_EQ(spooler.Documents[1].Bytes, "^XA^FDLong^XZ");
}

TEST_F(RawPrint, FilesOfTwoGibibytesAndMoreAreNeitherCutNorMiscounted) {
  const std::uint64_t size = (2ull << 30) + 1;  // one byte past what a signed 32-bit count holds
  const std::uint64_t last32 = (2ull << 30) - 1;
  const std::string file = SparseFile(folder, "big.prn", size, {{0, 'A'}, {last32, 'B'}, {size - 1, 'Z'}});
  spooler.KeepBytes = false;
  spooler.Probes = {{0, -1}, {last32, -1}, {size - 1, -1}};
  spooler.AcceptTotal = size - 1;  // all but the last byte: both counts are past 2^31
  EXPECT_EQ(RaisedBy(file, "Label1"), "Only 2147483648 of 2147483649 bytes were sent to the printer.");
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_EQ(spooler.Documents[0].Accepted, size - 1);
  EXPECT_EQ(spooler.Offered, (std::vector<std::uint64_t>{size, 1}));  // all of it at once, then the rest
  EXPECT_EQ(spooler.Probes, (std::map<std::uint64_t, int>{{0, 'A'}, {last32, 'B'}, {size - 1, -1}}));
}

TEST_F(RawPrint, AFileTooLargeForMemoryIsRefusedBeforeAnyDocument) {
  const std::uint64_t size = 64ull << 30;
  {
    // Only meaningful where memory cannot hold it (every machine this runs on).
    std::unique_ptr<char[]> probe(new (std::nothrow) char[size]);
    if (probe) GTEST_SKIP() << "this machine can hold 64 GiB";
  }
  const std::string file = SparseFile(folder, "huge.prn", size, {});
  EXPECT_EQ(RaisedBy(file, "Label1"), "The file is too large to print: its 68719476736 bytes do not fit in memory.");
  EXPECT_FALSE(spooler.Called("StartDoc"));
}

}  // namespace
}  // namespace vantrelo
