#include "window/controls.h"

#include <commctrl.h>

#include <algorithm>

#include "base/handles_win32.h"
#include "base/text_win32.h"
#include "window/dpi.h"
#include "window/form.h"
#include "window/scaling.h"

namespace vantrelo {

// ---- TButton, TLabel, TEdit ----

DWORD TButton::Style() const { return BS_PUSHBUTTON; }

std::wstring TButton::WindowText() const { return Wide(ReplaceAll(text_, "&", "&&")); }

DWORD TLabel::Style() const { return SS_LEFTNOWORDWRAP | SS_NOPREFIX; }

void TLabel::ApplyFont(HFONT font) {
  TControl::ApplyFont(font);
  if (handle_) ApplyBounds();
}

void TLabel::AfterHandleCreated() { ApplyBounds(); }  // grown to its caption in the font it has now

void TLabel::ApplyBounds() {
  SIZE need = {0, 0};
  std::wstring text = WindowText();
  if (TWindowDc dc{GetDC(handle_), {handle_}}) {
    HGDIOBJ old = SelectObject(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(handle_, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &need);
    SelectObject(dc.Get(), old);
  }
  MoveWindow(handle_, bounds_.left, bounds_.top, std::max<int>(bounds_.width, need.cx), std::max<int>(bounds_.height, need.cy), TRUE);
}

bool TLabel::SetLayoutProperty(const TLayoutProperty& p, std::string& error) {
  if (p.name == "TabOrder") {
    error = "a label has no TabOrder";
    return false;
  }
  return TControl::SetLayoutProperty(p, error);
}

// ---- TProgressBar ----

const wchar_t* TProgressBar::WindowClass() const { return PROGRESS_CLASSW; }

void TProgressBar::AfterHandleCreated() {
  SendMessageW(handle_, PBM_SETRANGE32, 0, 1000);
  SendMessageW(handle_, PBM_SETPOS, static_cast<WPARAM>(permille_), 0);
}

void TProgressBar::SetPosition(int permille) {
  permille_ = std::clamp(permille, 0, 1000);
  if (handle_) SendMessageW(handle_, PBM_SETPOS, static_cast<WPARAM>(permille_), 0);
}

DWORD TEdit::Style() const { return ES_AUTOHSCROLL | ES_LEFT; }

std::string TEdit::Text() const {
  if (!handle_) return text_;
  int n = GetWindowTextLengthW(handle_);
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  int got = GetWindowTextW(handle_, w.data(), n + 1);
  w.resize(static_cast<size_t>(got > 0 ? got : 0));
  return Narrow(w);
}

void TEdit::ApplyFont(HFONT font) {
  TControl::ApplyFont(font);
  KeepEndInView();
}

void TEdit::ApplyBounds() {
  TControl::ApplyBounds();
  KeepEndInView();
}

void TEdit::KeepEndInView() {
  if (!ShowsEnd || !handle_) return;
  // The caret at the end, scrolled into view; an empty selection marks nothing.
  const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthW(handle_));
  SendMessageW(handle_, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(handle_, EM_SCROLLCARET, 0, 0);
}

bool TEdit::SetLayoutProperty(const TLayoutProperty& p, std::string& error) {
  if (p.name == "Caption") return TComponent::SetLayoutProperty(p, error);
  return TControl::SetLayoutProperty(p, error);
}

// ---- TComboBox ----

DWORD TComboBox::Style() const { return CBS_DROPDOWNLIST | WS_VSCROLL; }

void TComboBox::SetItems(std::vector<std::string> items) {
  items_ = std::move(items);
  itemIndex_ = -1;
  if (!handle_) return;
  SendMessageW(handle_, CB_RESETCONTENT, 0, 0);
  for (const std::string& s : items_) SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(s).c_str()));
  FitDroppedWidth();
}

int TComboBox::ItemIndex() const {
  if (!handle_) return itemIndex_;
  LRESULT r = SendMessageW(handle_, CB_GETCURSEL, 0, 0);
  return r == CB_ERR ? -1 : static_cast<int>(r);
}

void TComboBox::SetItemIndex(int index) {
  itemIndex_ = index >= 0 && index < static_cast<int>(items_.size()) ? index : -1;
  if (handle_) SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
}

std::string TComboBox::SelectedText() const {
  int i = ItemIndex();
  return i >= 0 && i < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(i)] : std::string();
}

bool TComboBox::SetLayoutProperty(const TLayoutProperty& p, std::string& error) {
  if (p.name == "Style") {
    if (!p.Expect(TLayoutValue::Kind::Identifier, error)) return false;
    if (p.value.text == "csDropDownList") return true;
    error = "Style " + p.value.text + " is not supported (only csDropDownList)";
    return false;
  }
  if (p.name == "ItemHeight") {
    if (!p.Expect(TLayoutValue::Kind::Integer, error)) return false;
    itemHeight_ = p.value.integer;
    return true;
  }
  if (p.name == "Caption") return TComponent::SetLayoutProperty(p, error);
  return TControl::SetLayoutProperty(p, error);
}

void TComboBox::AfterHandleCreated() {
  for (const std::string& s : items_) SendMessageW(handle_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(s).c_str()));
  if (itemIndex_ >= 0) SendMessageW(handle_, CB_SETCURSEL, static_cast<WPARAM>(itemIndex_), 0);
  ApplyBounds();
  FitDroppedWidth();
}

void TComboBox::ApplyFont(HFONT font) {
  TControl::ApplyFont(font);
  if (!handle_) return;
  ApplyBounds();  // a new font resets the selection field's height
  FitDroppedWidth();
}

void TComboBox::FitDroppedWidth() {
  int longest = 0;
  if (TWindowDc dc{GetDC(handle_), {handle_}}) {
    HGDIOBJ old = SelectObject(dc.Get(), reinterpret_cast<HGDIOBJ>(SendMessageW(handle_, WM_GETFONT, 0, 0)));
    for (const std::string& item : items_) {
      const std::wstring text = Wide(item);
      SIZE size = {0, 0};
      if (GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size))
        longest = std::max<int>(longest, size.cx);
    }
    SelectObject(dc.Get(), old);
  }
  // Around the text: the list's frame and the margins of its items, and a scroll bar.
  const int ppi = owner_->PixelsPerInch();
  const int need = longest + ScaleBetween(8, ppi, kDesignPixelsPerInch) +
                   ScaleBetween(GetSystemMetrics(SM_CXVSCROLL), ppi, SystemDpi());
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  int widest = need;
  if (GetMonitorInfoW(MonitorFromWindow(handle_, MONITOR_DEFAULTTONEAREST), &monitor))
    widest = monitor.rcWork.right - monitor.rcWork.left;
  // Never narrower than the box itself: the list takes the larger of the two.
  SendMessageW(handle_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(std::min(need, widest)), 0);
}

void TComboBox::ApplyBounds() {
  // The height given to a combo box window is that of its dropped-down list; the closed field
  // follows its item height. Room for a few items, then the field is fitted to our height.
  const int item = itemHeight_ > 0 ? ScaleBetween(itemHeight_, owner_->PixelsPerInch(), kDesignPixelsPerInch) : bounds_.height;
  MoveWindow(handle_, bounds_.left, bounds_.top, bounds_.width, bounds_.height + 12 * item, TRUE);
  FitSelectionFieldToHeight();
}

void TComboBox::FitSelectionFieldToHeight() {
  // The closed box is its selection field plus a frame; set the field so that the whole box has
  // exactly the height asked for, whatever the font. The frame is learnt from what a setting
  // gives (some systems report the field's height other than it was set).
  const LRESULT current = SendMessageW(handle_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  if (current == CB_ERR) return;
  int field = static_cast<int>(current);
  for (int attempt = 0; attempt < 3; ++attempt) {
    SendMessageW(handle_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), field);
    RECT r;
    GetWindowRect(handle_, &r);
    const int actual = r.bottom - r.top;
    if (actual == bounds_.height) return;
    const int next = field + bounds_.height - actual;
    if (next <= 0 || next == field) return;
    field = next;
  }
}

}  // namespace vantrelo
