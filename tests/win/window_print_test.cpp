// The window's print meets the end of the Windows session: Windows is asked to wait while it
// runs, with a reason that names the file, and when the session ends all the same the print is
// stopped (its document aborted, so nothing of it prints) before the window lets Windows go on.
// Messages are sent as Windows sends them, to a real window over a fake spooler. A window needs
// the rig's display: these tests run from the end-to-end tests (test_window), not with the rest.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>

#include "fake_spooler.h"
#include "printing/print_pump.h"
#include "temp_folder.h"
#include "window/form1.h"

namespace vantrelo {
namespace {

std::string DesignedLayout() {
  std::ifstream in(std::string("Z:") + VANTRELO_SOURCE_DIR + "/src/app/form1.layout", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void DispatchPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST(Windowed, TheEndOfTheSessionWaitsForAPrintThenStopsIt) {
  TFakeSpooler spooler;
  spooler.Reported = {LocalPrinter("Label1")};
  spooler.Default = "Label1";
  // A slow printer: each piece takes a while.
  std::atomic<int> writes{0};
  spooler.OnWrite = [&writes](const TFakeSpooler::TDocument&) {
    ++writes;
    Sleep(100);
  };
  TWinPrinter printer(spooler);
  TTempFolder folder;
  const std::string file = folder.Write("big.prn", std::string(40 * kPrintPieceSize, 'x'));
  const TArguments args(folder.Path("vantrelo.exe"), "vantrelo.exe");
  const std::string layout = DesignedLayout();
  ASSERT_FALSE(layout.empty());
  TForm1 form(args, printer, layout);
  form.FormCreate();
  form.Show();
  ASSERT_TRUE(form.Handle());

  // At rest the window lets the session end.
  EXPECT_EQ(SendMessageW(form.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
  EXPECT_EQ(form.ShutdownBlockReason(), "");

  form.Edit1->SetText(file);
  form.Button2Click();
  for (int i = 0; i < 500 && writes.load() == 0; ++i) Sleep(10);
  ASSERT_GT(writes.load(), 0) << "the print never began";

  EXPECT_EQ(SendMessageW(form.Handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
  EXPECT_EQ(form.ShutdownBlockReason(), "Printing big.prn to Label1");
  // Windows ends the session all the same: the answer comes once the print has stopped.
  SendMessageW(form.Handle(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  ASSERT_EQ(spooler.Documents.size(), 1u);
  EXPECT_TRUE(spooler.Documents[0].Aborted);
  EXPECT_FALSE(spooler.Documents[0].Ended);
  EXPECT_LT(spooler.Documents[0].Accepted, 40 * kPrintPieceSize);

  DispatchPending();  // the print's end reaches the window; no box waits for a click
  EXPECT_EQ(form.ShutdownBlockReason(), "");
  EXPECT_EQ(form.Button2->Caption(), "Print");
  EXPECT_TRUE(form.Button2->Enabled());
}

}  // namespace
}  // namespace vantrelo
