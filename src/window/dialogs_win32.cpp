#include "window/dialogs.h"

#include <algorithm>

#include "base/system_functions_win32.h"
#include "base/text_win32.h"
#include "window/application.h"
#include "window/form.h"

namespace vantrelo {

namespace {

// Dialogs belong to the main window once it is shown.
HWND MessageOwner() {
  TForm* main = Application().MainForm();
  return main && main->Visible() ? main->Handle() : nullptr;
}

}  // namespace

// ---- TOpenDialog ----

bool TOpenDialog::SetLayoutProperty(const TLayoutProperty& p, std::string& error) {
  // A non-visual component keeps a place in the designer only.
  if (p.name == "Left" || p.name == "Top") return p.Expect(TLayoutValue::Kind::Integer, error);
  if (p.name == "Filter") {
    if (!p.Expect(TLayoutValue::Kind::Text, error)) return false;
    Filter = p.value.text;
    return true;
  }
  return TComponent::SetLayoutProperty(p, error);
}

bool TOpenDialog::Execute() {
  const auto getOpenFileName = Comdlg32().GetOpenFileNameW;
  if (!getOpenFileName) throw std::runtime_error("The file dialog is not available.");
  // "Name|pattern|..." becomes "Name\0pattern\0...\0\0".
  std::wstring filter = Wide(Filter);
  std::replace(filter.begin(), filter.end(), L'|', L'\0');
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  std::wstring file(32768, L'\0');  // the longest path Windows handles
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = MessageOwner();
  ofn.lpstrFilter = Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  // The working folder is left alone: nothing else in the process depends on it moving.
  ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!getOpenFileName(&ofn)) return false;
  FileName = Narrow(file.c_str());
  return true;
}

// ---- message boxes ----

void ShowMessage(const std::string& text) {
  std::wstring t = Wide(text), c = Wide(Application().Title);
  MessageBoxW(MessageOwner(), t.c_str(), c.c_str(), MB_OK);
}

bool WarningYesNo(const std::string& text) {
  std::wstring t = Wide(text);
  return MessageBoxW(MessageOwner(), t.c_str(), L"Warning", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON1) == IDYES;
}

}  // namespace vantrelo
