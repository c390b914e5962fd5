// Shared by the printing tests: a temporary folder with files in it that stands for the
// executable's (the settings file lies beside it), and a printer object over a fake spooler.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fake_spooler.h"
#include "printing/printer.h"
#include "temp_folder.h"

namespace vantrelo {

// A printer object over a fake spooler that lists Label1 (the Windows default) and Office, and an
// executable in a temporary folder.
class TPrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spooler.Reported = {LocalPrinter("Office"), LocalPrinter("Label1")};
    spooler.Default = "Label1";
  }

  TFakeSpooler spooler;
  TWinPrinter printer{spooler};
  TTempFolder folder;
  const std::string settingsFile = folder.Path("vantrelo.ini");  // beside the executable
};

}  // namespace vantrelo
