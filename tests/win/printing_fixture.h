// Shared by the printing tests: a temporary folder with files in it that stands for the
// executable's (the settings file lies beside argument 0), and a printer object over a fake
// spooler.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/options.h"
#include "fake_spooler.h"
#include "printing/printer.h"
#include "temp_folder.h"

namespace vantrelo {

// The process's arguments replaced for the life of the object: the settings routines find the
// settings file beside argument 0.
class TArgsOverride {
 public:
  explicit TArgsOverride(TArguments args) : saved_(Args()) { SetArgs(std::move(args)); }
  ~TArgsOverride() { SetArgs(saved_); }
  TArgsOverride(const TArgsOverride&) = delete;
  TArgsOverride& operator=(const TArgsOverride&) = delete;

 private:
  TArguments saved_;
};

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
  TArgsOverride args{TArguments::FromList({folder.Path("vantrelo.exe")})};
};

}  // namespace vantrelo
