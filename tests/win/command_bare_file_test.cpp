// The bare-file command's hand-off to the window: when no installed printer is found for the
// file, nothing is printed or shown, and the window gets the file and the message that explains.
#include "base/text_win32.h"
#include "cli/commands.h"
#include "printing_fixture.h"

namespace vantrelo {
namespace {

const char kTail[] =
    "\r\n\r\nChoose a printer and click Print. Click \"Set as default\" (or \"Always use this printer for ...\") "
    "so next time the file is printed directly.";

class BareFileHandOff : public TPrintingTest {
 protected:
  void SetUp() override {
    TPrintingTest::SetUp();
    file_ = folder.Write("label.zpl", "^XA^XZ");
  }
  std::optional<int> Run(std::vector<std::string> words, std::string& message) {
    words.insert(words.begin(), folder.Path("vantrelo.exe"));
    return BareFileCommand(TArguments::FromList(words), printer, "Corvanti Vantrelo Utility", message);
  }

  std::string file_;
};

TEST_F(BareFileHandOff, APrinterThatIsNotInstalledIsNamedInTheMessage) {
  folder.Write("vantrelo.ini", "[Extensions]\r\nzpl=Gone\r\n");
  const struct {
    std::vector<std::string> args;
    std::string first;
  } cases[] = {
      {{file_}, "The printer \"Gone\" was not found."},
      {{file_, "-p", "  Nowhere\t"}, "The printer \"Nowhere\" was not found."},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_EQ(Run(c.args, message), std::nullopt);
    EXPECT_EQ(message, c.first + kTail);
  }
  EXPECT_FALSE(spooler.Called("StartDoc"));
}

TEST_F(BareFileHandOff, NoPrinterAtAllHasItsOwnMessage) {
  spooler.Reported.clear();
  std::string message;
  EXPECT_EQ(Run({file_}, message), std::nullopt);
  EXPECT_EQ(message, std::string("No printer is configured for this file and Windows has no default printer.") + kTail);
}

TEST_F(BareFileHandOff, ASettingsFileThatCannotBeReadStopsThePrintAndSendsNothing) {
  // Held by another program without sharing, past the retries: the stored choice may name any printer.
  folder.Write("vantrelo.ini", "[Extensions]\r\nzpl=Office\r\n");
  HANDLE holder = CreateFileW(Wide(folder.Path("vantrelo.ini")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  std::string message;
  EXPECT_EQ(Run({file_}, message), kExitPrintFailed);
  EXPECT_EQ(message, "");  // no window either
  const std::vector<std::string> print = {folder.Path("vantrelo.exe"), "-f", file_};
  EXPECT_EQ(PrintFileCommand(TArguments::FromList(print), printer), kExitPrintFailed);
  EXPECT_FALSE(spooler.Called("StartDoc"));
  // A printer named on the command line needs no settings.
  std::vector<std::string> named = print;
  named.insert(named.end(), {"-p", "Label1"});
  EXPECT_EQ(PrintFileCommand(TArguments::FromList(named), printer), kExitDone);
  CloseHandle(holder);
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_EQ(spooler.Documents[0].Printer, "Label1");
}

TEST_F(BareFileHandOff, AnInstalledPrinterPrintsAndLeavesNoMessage) {
  std::string message;
  EXPECT_EQ(Run({file_}, message), kExitDone);
  EXPECT_EQ(message, "");
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_EQ(spooler.Documents[0].Printer, "Label1");
  EXPECT_EQ(spooler.Documents[0].Bytes, "^XA^XZ");
}

}  // namespace
}  // namespace vantrelo
