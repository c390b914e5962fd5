// The window's dialogs: the file-open dialog and the two message boxes.
#pragma once

#include <string>

#include "window/control.h"

namespace vantrelo {

// The file-open dialog.
class TOpenDialog : public TComponent {
 public:
  using TComponent::TComponent;
  // "Name|pattern|Name|pattern"; the first entry is selected when the dialog opens.
  std::string Filter;
  std::string FileName;  // the chosen file after Execute returned true
  // Runs the dialog modally; true when the user confirmed a file name.
  bool Execute();
  bool SetLayoutProperty(const TLayoutProperty& p, std::string& error) override;
};

// The two message channels of the window, modal to the main form when it is shown.
// Plain: caption = the application's title, no icon, OK.
void ShowMessage(const std::string& text);
// Warning: caption "Warning", warning icon, Yes and No with Yes the default. True for Yes only.
bool WarningYesNo(const std::string& text);

}  // namespace vantrelo
