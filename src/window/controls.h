// The standard controls of the window: buttons, labels, edits and a drop-down list.
#pragma once

#include <string>
#include <vector>

#include "window/control.h"

namespace vantrelo {

class TButton : public TControl {
 public:
  using TControl::TControl;

 protected:
  const wchar_t* WindowClass() const override { return L"BUTTON"; }
  DWORD Style() const override;
  std::wstring WindowText() const override;  // shown literally: "&" is no accelerator
};

// A label keeps its place; its window grows when the system font needs more room for the
// caption than the designed size gives (it never shrinks below it).
class TLabel : public TControl {
 public:
  using TControl::TControl;
  bool SetLayoutProperty(const TLayoutProperty& p, std::string& error) override;
  void ApplyFont(HFONT font) override;
  // The sibling this label names. Screen readers name an edit or a list after the static text
  // just before it in window order, so the label's window is made right before that control's.
  TControl* FocusControl = nullptr;

 protected:
  void AfterHandleCreated() override;
  const wchar_t* WindowClass() const override { return L"STATIC"; }
  DWORD Style() const override;
  bool IsTabStop() const override { return false; }
  bool HasTabOrder() const override { return false; }
  TControl* NamedControl() const override { return FocusControl; }
  void AfterTextChanged() override { ApplyBounds(); }
  void ApplyBounds() override;
};

class TEdit : public TControl {
 public:
  using TControl::TControl;
  std::string Text() const override;
  bool SetLayoutProperty(const TLayoutProperty& p, std::string& error) override;
  void ApplyFont(HFONT font) override;

  // A text too long for the field shows its end instead of its beginning (for a path: the
  // file's name), after every change of the text, the font or the size.
  bool ShowsEnd = false;

 protected:
  const wchar_t* WindowClass() const override { return L"EDIT"; }
  DWORD Style() const override;
  DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
  void AfterHandleCreated() override { KeepEndInView(); }
  void AfterTextChanged() override { KeepEndInView(); }
  void ApplyBounds() override;

 private:
  void KeepEndInView();
};

// A bar that shows how far work has come, in thousandths. Not a tab stop: it takes no input.
class TProgressBar : public TControl {
 public:
  using TControl::TControl;
  void SetPosition(int permille);

 protected:
  const wchar_t* WindowClass() const override;
  DWORD Style() const override { return 0; }
  bool IsTabStop() const override { return false; }
  bool HasTabOrder() const override { return false; }
  void AfterHandleCreated() override;

 private:
  int permille_ = 0;
};

// A pick-only drop-down list (the only style the window uses).
class TComboBox : public TControl {
 public:
  using TControl::TControl;
  const std::vector<std::string>& Items() const { return items_; }
  void SetItems(std::vector<std::string> items);  // replaces the items; none selected
  int ItemIndex() const;                          // -1 when none is selected
  void SetItemIndex(int index);
  std::string SelectedText() const;               // empty when none is selected
  bool SetLayoutProperty(const TLayoutProperty& p, std::string& error) override;
  void ApplyFont(HFONT font) override;

 protected:
  const wchar_t* WindowClass() const override { return L"COMBOBOX"; }
  DWORD Style() const override;
  void AfterHandleCreated() override;
  void ApplyBounds() override;

 private:
  void FitSelectionFieldToHeight();
  // The open list is as wide as its longest item needs, at most as wide as the monitor's work
  // area: a long printer name is read whole, not cut at the edge of the box.
  void FitDroppedWidth();
  std::vector<std::string> items_;
  int itemIndex_ = -1;
  int itemHeight_ = 0;  // design units; 0: the system's
};

}  // namespace vantrelo
