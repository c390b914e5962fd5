// The order in which a file's printer is chosen, over the values of the settings.
#include "printing/printer_choice.h"

#include <gtest/gtest.h>

#include "printer_choice_cases.h"

namespace vantrelo {
namespace {

TEST(ChoosePrinter, EachStepDecidesInItsOrder) {
  using S = TPrinterSource;
  for (const TPrinterChoiceCase& c : PrinterChoiceCases()) {
    SCOPED_TRACE(std::string("-p '") + c.explicitName + "' " + c.file);
    bool settingsRead = false, windowsAsked = false;
    TSettingsSnapshot settings("vantrelo.ini", [&] {
      settingsRead = true;
      return c.settings ? TSettingsRead{{}, TStoredSettings::FromBytes(*c.settings)}
                        : TSettingsRead{{TSettingsError::Held, {}}, {}};
    });
    const TPrinterChoice choice = ChoosePrinter(c.explicitName, c.file, settings, [&] {
      windowsAsked = true;
      return std::string(c.windowsDefault ? "Label1" : "");
    });
    EXPECT_EQ(choice.name, c.chosen);
    EXPECT_EQ(choice.source, c.source);
    EXPECT_EQ(settingsRead, c.source != S::Explicit);
    EXPECT_EQ(windowsAsked, c.source == S::WindowsDefault || c.source == S::None);
  }
}

}  // namespace
}  // namespace vantrelo
