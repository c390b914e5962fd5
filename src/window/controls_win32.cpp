#include "window/controls.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

#include "window/application.h"
#include "window/scaling.h"
#include "base/text_win32.h"

namespace vantrelo {

namespace {

// Functions that older systems lack, or whose libraries need not be loaded before the window
// exists, are looked up at run time.
template <class F>
F LoadProc(const wchar_t* dll, const char* name) {
  HMODULE m = GetModuleHandleW(dll);
  if (!m) m = LoadLibraryW(dll);  // the process searches the system folder only
  if (!m) return nullptr;
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
using GetOpenFileNameFn = BOOL(WINAPI*)(OPENFILENAMEW*);
using OpenThemeDataFn = HANDLE(WINAPI*)(HWND, const wchar_t*);
using CloseThemeDataFn = HRESULT(WINAPI*)(HANDLE);
using DrawThemeBackgroundFn = HRESULT(WINAPI*)(HANDLE, HDC, int, int, const RECT*, const RECT*);

int SystemDpi() {
  if (auto f = LoadProc<GetDpiForSystemFn>(L"user32.dll", "GetDpiForSystem")) return static_cast<int>(f());
  HDC dc = GetDC(nullptr);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 0;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : kDesignPixelsPerInch;
}

HMONITOR PrimaryMonitor() {
  const POINT origin = {0, 0};
  return MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY);
}

int g_nextControlId = 100;  // below 100: IDOK, IDCANCEL and the like, which IsDialogMessage sends

TBounds ScaledBounds(const TBounds& b, int toPpi, int fromPpi) {
  return {ScaleBetween(b.left, toPpi, fromPpi), ScaleBetween(b.top, toPpi, fromPpi),
          ScaleBetween(b.width, toPpi, fromPpi), ScaleBetween(b.height, toPpi, fromPpi)};
}

bool ExpectKind(const TLayoutProperty& p, TLayoutValue::Kind kind, std::string& error) {
  if (p.value.kind == kind) return true;
  static const char* const names[] = {"a whole number", "a text", "an identifier", "a set"};
  error = p.name + " must be " + names[static_cast<int>(kind)];
  return false;
}

bool ReadBool(const TLayoutProperty& p, bool& out, std::string& error) {
  if (!ExpectKind(p, TLayoutValue::Kind::Identifier, error)) return false;
  if (p.value.text == "true" || p.value.text == "false") {
    out = p.value.text == "true";
    return true;
  }
  error = p.name + " must be true or false";
  return false;
}

// Runs a handler from inside a window procedure: nothing may unwind through the system's frames.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const std::bad_alloc&) {
    Application().ShowException("Out of memory.");
  } catch (const std::exception& e) {
    Application().ShowException(e.what());
  } catch (...) {
    Application().ShowException("Unexpected error.");
  }
}

HWND MessageOwner() {
  TForm* main = Application().MainForm();
  return main && main->Visible() ? main->Handle() : nullptr;
}

}  // namespace

int DpiForWindow(HWND hwnd) {
  if (hwnd) {
    if (auto f = LoadProc<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow"))
      if (UINT dpi = f(hwnd)) return static_cast<int>(dpi);
    return SystemDpi();
  }
  if (auto f = LoadProc<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor")) {
    UINT x = 0, y = 0;
    if (SUCCEEDED(f(PrimaryMonitor(), 0 /* effective */, &x, &y)) && x) return static_cast<int>(x);
  }
  return SystemDpi();
}

// ---- TComponent ----

bool TComponent::SetLayoutProperty(const TLayoutProperty& p, std::string& error) {
  error = Name + " has no property " + p.name;
  return false;
}

// ---- TControl ----

TControl::TControl(TForm* owner) : TComponent(owner), id_(g_nextControlId++) {}

// Windows are destroyed with their top-level window; the form owns the objects.
TControl::~TControl() = default;

void TControl::SetBounds(int left, int top, int width, int height) {
  bounds_ = {left, top, width, height};
  designBounds_ = ScaledBounds(bounds_, kDesignPixelsPerInch, owner_->PixelsPerInch());
  if (handle_) ApplyBounds();
}

std::string TControl::Text() const { return text_; }

void TControl::SetText(const std::string& text) {
  text_ = text;
  if (handle_) {
    SetWindowTextW(handle_, WindowText().c_str());
    AfterTextChanged();
  }
}

std::wstring TControl::WindowText() const { return Wide(text_); }

void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (handle_) EnableWindow(handle_, enabled ? TRUE : FALSE);
}

void TControl::SetParent(TWinContainer* parent) {
  if (parent_ == parent) return;
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (!parent_) return;
  if (TabOrder < 0 && HasTabOrder()) {
    int next = 0;
    for (TControl* c : parent_->children_)
      if (c->TabOrder >= next) next = c->TabOrder + 1;
    TabOrder = next;
  }
  parent_->children_.push_back(this);
  if (parent_->handle_) CreateHandle();
}

bool TControl::SetLayoutProperty(const TLayoutProperty& p, std::string& error) {
  using K = TLayoutValue::Kind;
  const std::string& n = p.name;
  if (n == "Left" || n == "Top" || n == "Width" || n == "Height") {
    if (!ExpectKind(p, K::Integer, error)) return false;
    int v = p.value.integer;
    if (n == "Left") SetLeft(v);
    if (n == "Top") SetTop(v);
    if (n == "Width") SetWidth(v);
    if (n == "Height") SetHeight(v);
    return true;
  }
  if (n == "Caption" || n == "Text" || n == "Hint") {
    if (!ExpectKind(p, K::Text, error)) return false;
    if (n == "Hint")
      Hint = p.value.text;
    else
      SetText(p.value.text);
    return true;
  }
  if (n == "TabOrder") {
    if (!ExpectKind(p, K::Integer, error)) return false;
    if (p.value.integer < 0) {
      error = "TabOrder must not be negative";
      return false;
    }
    TabOrder = p.value.integer;
    return true;
  }
  if (n == "Enabled") {
    bool b = true;
    if (!ReadBool(p, b, error)) return false;
    SetEnabled(b);
    return true;
  }
  if (n == "ShowHint") return ReadBool(p, ShowHint, error);
  // Colours and hints are never inherited here: every control has the system's colours and
  // shows a hint only when its own ShowHint says so.
  if (n == "ParentColor" || n == "ParentShowHint") {
    bool ignored = false;
    return ReadBool(p, ignored, error);
  }
  return TComponent::SetLayoutProperty(p, error);
}

void TControl::CreateHandle() {
  if (handle_ || !parent_ || !parent_->handle_) return;
  DWORD style = WS_CHILD | WS_VISIBLE | Style();
  if (!enabled_) style |= WS_DISABLED;
  if (IsTabStop()) style |= WS_TABSTOP;
  handle_ = CreateWindowExW(ExStyle(), WindowClass(), WindowText().c_str(), style, bounds_.left, bounds_.top,
                            bounds_.width, bounds_.height, parent_->handle_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), GetModuleHandleW(nullptr), this);
  if (!handle_) throw std::runtime_error("Could not create the control " + Name + " (error " + std::to_string(GetLastError()) + ").");
  // The font before anything is measured or laid out, so that each control does that once; no
  // redraw, the window is not painted yet.
  if (HFONT f = owner_ ? owner_->Font() : nullptr) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
  AfterHandleCreated();
}

void TControl::DestroyHandle() { handle_ = nullptr; }

void TControl::ScaleTo(int pixelsPerInch) {
  bounds_ = ScaledBounds(designBounds_, pixelsPerInch, kDesignPixelsPerInch);
  if (handle_) ApplyBounds();
}

void TControl::ApplyBounds() { MoveWindow(handle_, bounds_.left, bounds_.top, bounds_.width, bounds_.height, TRUE); }

void TControl::ApplyFont(HFONT font) {
  if (handle_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void TControl::Click() {
  if (OnClick) OnClick();
}

// ---- TWinContainer ----

std::vector<TControl*> TWinContainer::InTabOrder() const {
  std::vector<TControl*> v = children_;
  std::stable_sort(v.begin(), v.end(), [](TControl* a, TControl* b) { return a->TabOrder < b->TabOrder; });
  return v;
}

TControl* TWinContainer::FirstTabStop() const {
  for (TControl* c : InTabOrder()) {
    if (!c->handle_ || !c->enabled_) continue;
    if (auto* container = dynamic_cast<TWinContainer*>(c)) {
      if (TControl* inner = container->FirstTabStop()) return inner;
    } else if (c->IsTabStop()) {
      return c;
    }
  }
  return nullptr;
}

void TWinContainer::CreateChildHandles() {
  // Windows are made in keyboard order, so that Tab follows TabOrder.
  for (TControl* c : InTabOrder()) c->CreateHandle();
}

void TWinContainer::CreateHandle() {
  TControl::CreateHandle();
  CreateChildHandles();
}

void TWinContainer::DestroyHandle() {
  for (TControl* c : children_) c->DestroyHandle();
  TControl::DestroyHandle();
}

void TWinContainer::ScaleTo(int pixelsPerInch) {
  TControl::ScaleTo(pixelsPerInch);
  for (TControl* c : children_) c->ScaleTo(pixelsPerInch);
}

void TWinContainer::ApplyFont(HFONT font) {
  TControl::ApplyFont(font);
  for (TControl* c : children_) c->ApplyFont(font);
}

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
  if (HDC dc = GetDC(handle_)) {
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(handle_, WM_GETFONT, 0, 0)));
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &need);
    SelectObject(dc, old);
    ReleaseDC(handle_, dc);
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

DWORD TEdit::Style() const { return ES_AUTOHSCROLL | ES_LEFT; }

std::string TEdit::Text() const {
  if (!handle_) return text_;
  int n = GetWindowTextLengthW(handle_);
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  int got = GetWindowTextW(handle_, w.data(), n + 1);
  w.resize(static_cast<size_t>(got > 0 ? got : 0));
  return Narrow(w);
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
    if (!ExpectKind(p, TLayoutValue::Kind::Identifier, error)) return false;
    if (p.value.text == "csDropDownList") return true;
    error = "Style " + p.value.text + " is not supported (only csDropDownList)";
    return false;
  }
  if (p.name == "ItemHeight") {
    if (!ExpectKind(p, TLayoutValue::Kind::Integer, error)) return false;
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
}

void TComboBox::ApplyFont(HFONT font) {
  TControl::ApplyFont(font);
  if (handle_) ApplyBounds();  // a new font resets the selection field's height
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

// ---- TGroupBox ----

namespace {
const wchar_t kGroupBoxClass[] = L"VantreloGroupBox";

struct GroupInsets {
  int left, top, right, bottom;
};

int FontHeight(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return tm.tmHeight;
}

GroupInsets InsetsOf(HWND hwnd, TForm* form) {
  const int ppi = form ? form->PixelsPerInch() : kDesignPixelsPerInch;
  const int edge = ScaleBetween(2, ppi, kDesignPixelsPerInch);
  const int text = FontHeight(hwnd, form ? form->Font() : nullptr);
  return {edge, std::max(text, edge), edge, edge};
}

void PaintGroupFrame(HWND hwnd, TForm* form) {
  RECT wr, cr;
  GetWindowRect(hwnd, &wr);
  GetClientRect(hwnd, &cr);
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&cr), 2);
  OffsetRect(&cr, -wr.left, -wr.top);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;

  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  ExcludeClipRect(dc, cr.left, cr.top, cr.right, cr.bottom);
  RECT all = {0, 0, w, h};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));

  HFONT font = form ? form->Font() : nullptr;
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  RECT frame = {0, tm.tmHeight / 2, w, h};
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  bool themed = false;
  static auto openTheme = LoadProc<OpenThemeDataFn>(L"uxtheme.dll", "OpenThemeData");
  static auto closeTheme = LoadProc<CloseThemeDataFn>(L"uxtheme.dll", "CloseThemeData");
  static auto drawTheme = LoadProc<DrawThemeBackgroundFn>(L"uxtheme.dll", "DrawThemeBackground");
  if (openTheme && closeTheme && drawTheme) {
    if (HANDLE theme = openTheme(hwnd, L"BUTTON")) {
      const int kGroupBoxPart = 4, kNormal = 1, kDisabled = 2;
      themed = SUCCEEDED(drawTheme(theme, dc, kGroupBoxPart, enabled ? kNormal : kDisabled, &frame, nullptr));
      closeTheme(theme);
    }
  }
  if (!themed) DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);

  const int len = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(hwnd, text.data(), len + 1))));
  if (!text.empty()) {
    const int indent = ScaleBetween(6, form ? form->PixelsPerInch() : kDesignPixelsPerInch, kDesignPixelsPerInch);
    RECT tr = {indent, 0, w - indent, tm.tmHeight};
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
  }
  if (oldFont) SelectObject(dc, oldFont);
  ReleaseDC(hwnd, dc);
}
}  // namespace

const wchar_t* TGroupBox::WindowClass() const {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &TGroupBox::WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.lpszClassName = kGroupBoxClass;
    registered = RegisterClassExW(&wc) != 0;
  }
  return kGroupBoxClass;
}

DWORD TGroupBox::Style() const { return WS_CLIPCHILDREN; }

void TGroupBox::AfterHandleCreated() {
  // The frame depends on the font, which the form sets after creating the window.
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

LRESULT CALLBACK TGroupBox::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<TGroupBox*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
      break;
    }
    case WM_NCCALCSIZE: {
      RECT* r = reinterpret_cast<RECT*>(lp);  // also the first rectangle of NCCALCSIZE_PARAMS
      GroupInsets in = InsetsOf(hwnd, self ? self->Owner() : nullptr);
      r->left += in.left;
      r->top += in.top;
      r->right = std::max(r->left, r->right - in.right);
      r->bottom = std::max(r->top, r->bottom - in.bottom);
      return 0;
    }
    case WM_NCPAINT:
      PaintGroupFrame(hwnd, self ? self->Owner() : nullptr);
      return 0;
    case WM_NCHITTEST: {
      LRESULT hit = DefWindowProcW(hwnd, msg, wp, lp);
      return hit == HTNOWHERE || hit == HTBORDER ? HTCLIENT : hit;
    }
    case WM_SETFONT:
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      return 0;
    case WM_SETTEXT:
    case WM_ENABLE: {
      LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
      return r;
    }
    case WM_COMMAND:
    case WM_NOTIFY:
      // Controls inside report to the form.
      return SendMessageW(GetParent(hwnd), msg, wp, lp);
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// ---- TOpenDialog ----

bool TOpenDialog::SetLayoutProperty(const TLayoutProperty& p, std::string& error) {
  // A non-visual component keeps a place in the designer only.
  if (p.name == "Left" || p.name == "Top") return ExpectKind(p, TLayoutValue::Kind::Integer, error);
  if (p.name == "Filter") {
    if (!ExpectKind(p, TLayoutValue::Kind::Text, error)) return false;
    Filter = p.value.text;
    return true;
  }
  return TComponent::SetLayoutProperty(p, error);
}

bool TOpenDialog::Execute() {
  auto getOpenFileName = LoadProc<GetOpenFileNameFn>(L"comdlg32.dll", "GetOpenFileNameW");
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

// ---- TForm ----

namespace {
const wchar_t kFormClass[] = L"VantreloForm";
}

TForm::TForm() : TWinContainer(this) {}

TForm::~TForm() {
  if (handle_) DestroyWindow(handle_);
  if (font_) DeleteObject(font_);
}

TComponent* TForm::FindComponent(std::string_view name) const {
  for (const auto& c : components_)
    if (c->Name == name) return c.get();
  return nullptr;
}

void TForm::LoadLayout(const TFormLayout& layout) {
  auto fail = [&](int line, const std::string& what) {
    throw EFormLayout("The designed layout of " + layout.form.className + " is invalid: line " + std::to_string(line) + ": " + what);
  };
  Name = layout.form.name;
  std::string error;
  // The density comes first: every length of the layout is in its pixels.
  if (const TLayoutProperty* ppi = layout.form.Find("PixelsPerInch"))
    if (!SetLayoutProperty(*ppi, error)) fail(ppi->line, error);
  for (const TLayoutProperty& p : layout.form.properties) {
    if (p.name == "PixelsPerInch") continue;
    bool ok = p.name.rfind("On", 0) == 0
                  ? (ExpectKind(p, TLayoutValue::Kind::Identifier, error) && BindEvent(*this, p.name, p.value.text))
                  : SetLayoutProperty(p, error);
    if (!ok) fail(p.line, error.empty() ? "no handler " + p.value.text + " for " + p.name : error);
    error.clear();
  }
  for (const TLayoutObject& o : layout.controls) {
    TComponent* c = nullptr;
    if (o.className == "TButton") c = Create<TButton>(o.name);
    else if (o.className == "TLabel") c = Create<TLabel>(o.name);
    else if (o.className == "TEdit") c = Create<TEdit>(o.name);
    else if (o.className == "TComboBox") c = Create<TComboBox>(o.name);
    else if (o.className == "TGroupBox") c = Create<TGroupBox>(o.name);
    else if (o.className == "TOpenDialog") c = Create<TOpenDialog>(o.name);
    else fail(o.line, "unknown class " + o.className);
    for (const TLayoutProperty& p : o.properties) {
      bool ok = p.name.rfind("On", 0) == 0
                    ? (ExpectKind(p, TLayoutValue::Kind::Identifier, error) && BindEvent(*c, p.name, p.value.text))
                    : c->SetLayoutProperty(p, error);
      if (!ok) fail(p.line, error.empty() ? "no handler " + p.value.text + " for " + p.name + " of " + o.name : error);
      error.clear();
    }
    if (auto* control = dynamic_cast<TControl*>(c)) control->SetParent(this);
  }
}

bool TForm::BindEvent(TComponent&, const std::string&, const std::string&) { return false; }

bool TForm::SetLayoutProperty(const TLayoutProperty& p, std::string& error) {
  using K = TLayoutValue::Kind;
  const std::string& n = p.name;
  if (n == "PixelsPerInch") {
    if (!ExpectKind(p, K::Integer, error)) return false;
    if (p.value.integer < 24 || p.value.integer > 2400) {
      error = "PixelsPerInch out of range";
      return false;
    }
    pixelsPerInch_ = p.value.integer;
    return true;
  }
  if (n == "ClientWidth" || n == "ClientHeight" || n == "Left" || n == "Top") {
    if (!ExpectKind(p, K::Integer, error)) return false;
    if (n == "ClientWidth") SetClientWidth(p.value.integer);
    if (n == "ClientHeight") SetClientHeight(p.value.integer);
    if (n == "Left") designLeft_ = ScaleBetween(p.value.integer, kDesignPixelsPerInch, pixelsPerInch_);
    if (n == "Top") designTop_ = ScaleBetween(p.value.integer, kDesignPixelsPerInch, pixelsPerInch_);
    return true;
  }
  if (n == "Caption") return TControl::SetLayoutProperty(p, error);
  if (n == "BorderStyle") {
    if (!ExpectKind(p, K::Identifier, error)) return false;
    if (p.value.text == "bsSingle" || p.value.text == "bsSizeable") {
      sizeable_ = p.value.text == "bsSizeable";
      return true;
    }
    error = "BorderStyle " + p.value.text + " is not supported";
    return false;
  }
  if (n == "BorderIcons") {
    if (!ExpectKind(p, K::Set, error)) return false;
    systemMenu_ = minimizeBox_ = maximizeBox_ = false;
    for (const std::string& i : p.value.items) {
      if (i == "biSystemMenu") systemMenu_ = true;
      else if (i == "biMinimize") minimizeBox_ = true;
      else if (i == "biMaximize") maximizeBox_ = true;
      else {
        error = "unknown border icon " + i;
        return false;
      }
    }
    return true;
  }
  if (n == "Position") {
    if (!ExpectKind(p, K::Identifier, error)) return false;
    if (p.value.text == "poScreenCenter" || p.value.text == "poDesigned") {
      screenCenter_ = p.value.text == "poScreenCenter";
      return true;
    }
    error = "Position " + p.value.text + " is not supported";
    return false;
  }
  error = "the form has no property " + n;
  return false;
}

void TForm::SetClientWidth(int v) {
  clientWidth_ = v;
  designClientWidth_ = ScaleBetween(v, kDesignPixelsPerInch, pixelsPerInch_);
  if (handle_) PlaceWindow(nullptr);
}

void TForm::SetClientHeight(int v) {
  clientHeight_ = v;
  designClientHeight_ = ScaleBetween(v, kDesignPixelsPerInch, pixelsPerInch_);
  if (handle_) PlaceWindow(nullptr);
}

const wchar_t* TForm::WindowClass() const {
  static bool registered = false;
  if (!registered) {
    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &TForm::WndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    wc.hIcon = LoadIconW(inst, L"MAINICON");
    wc.hIconSm = static_cast<HICON>(LoadImageW(inst, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    wc.lpszClassName = kFormClass;
    registered = RegisterClassExW(&wc) != 0;
  }
  return kFormClass;
}

DWORD TForm::Style() const {
  DWORD s = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
  if (systemMenu_) s |= WS_SYSMENU;
  if (minimizeBox_) s |= WS_MINIMIZEBOX;
  if (maximizeBox_) s |= WS_MAXIMIZEBOX;
  if (sizeable_) s |= WS_THICKFRAME;
  return s;
}

void TForm::MakeFont() {
  NONCLIENTMETRICSW ncm = {};
  ncm.cbSize = sizeof ncm;
  LOGFONTW lf = {};
  static auto forDpi = LoadProc<SystemParametersInfoForDpiFn>(L"user32.dll", "SystemParametersInfoForDpi");
  if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0, static_cast<UINT>(pixelsPerInch_))) {
    lf = ncm.lfMessageFont;
  } else if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
    lf = ncm.lfMessageFont;
    lf.lfHeight = ScaleBetween(lf.lfHeight, pixelsPerInch_, SystemDpi());
  } else {
    lf.lfHeight = -ScaleBetween(12, pixelsPerInch_, kDesignPixelsPerInch);
    lf.lfWeight = FW_NORMAL;
    lstrcpynW(lf.lfFaceName, L"Segoe UI", LF_FACESIZE);
  }
  HFONT f = CreateFontIndirectW(&lf);
  if (!f) return;
  HFONT old = font_;
  font_ = f;
  if (handle_) {
    for (TControl* c : children_) c->ApplyFont(font_);
  }
  if (old) DeleteObject(old);
}

void TForm::ScaleTo(int pixelsPerInch) {
  if (pixelsPerInch <= 0) return;
  pixelsPerInch_ = pixelsPerInch;
  clientWidth_ = ScaleBetween(designClientWidth_, pixelsPerInch, kDesignPixelsPerInch);
  clientHeight_ = ScaleBetween(designClientHeight_, pixelsPerInch, kDesignPixelsPerInch);
  for (TControl* c : children_) c->ScaleTo(pixelsPerInch);
  MakeFont();
}

void TForm::PlaceWindow(const RECT* suggested) {
  RECT r = {0, 0, clientWidth_, clientHeight_};
  static auto adjustForDpi = LoadProc<AdjustWindowRectExForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (!adjustForDpi || !adjustForDpi(&r, Style(), FALSE, ExStyle(), static_cast<UINT>(pixelsPerInch_)))
    AdjustWindowRectEx(&r, Style(), FALSE, ExStyle());
  const int w = r.right - r.left, h = r.bottom - r.top;
  int x, y;
  if (suggested) {
    x = suggested->left;
    y = suggested->top;
  } else if (handle_ && IsWindowVisible(handle_)) {
    RECT cur;
    GetWindowRect(handle_, &cur);
    x = cur.left;
    y = cur.top;
  } else if (screenCenter_) {
    MONITORINFO mi = {};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(PrimaryMonitor(), &mi);
    x = mi.rcMonitor.left + (mi.rcMonitor.right - mi.rcMonitor.left - w) / 2;
    y = mi.rcMonitor.top + (mi.rcMonitor.bottom - mi.rcMonitor.top - h) / 2;
  } else {
    x = ScaleBetween(designLeft_, pixelsPerInch_, kDesignPixelsPerInch);
    y = ScaleBetween(designTop_, pixelsPerInch_, kDesignPixelsPerInch);
  }
  if (!handle_) return;
  SetWindowPos(handle_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame the system really draws may differ from the computed one (a caption drawn at
  // another density, for one); the client area is what must come out right.
  RECT cr;
  GetClientRect(handle_, &cr);
  const int dw = clientWidth_ - cr.right, dh = clientHeight_ - cr.bottom;
  if (dw != 0 || dh != 0)
    SetWindowPos(handle_, nullptr, 0, 0, w + dw, h + dh, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::CreateFormHandle() {
  static auto initControls = LoadProc<InitCommonControlsExFn>(L"comctl32.dll", "InitCommonControlsEx");
  if (initControls) {
    INITCOMMONCONTROLSEX icc = {sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    initControls(&icc);
  }
  // Build at the density of the monitor the window will open on.
  ScaleTo(Application().Scaled ? DpiForWindow(nullptr) : pixelsPerInch_);
  handle_ = CreateWindowExW(ExStyle(), WindowClass(), WindowText().c_str(), Style(), CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!handle_) throw std::runtime_error("Could not create the window (error " + std::to_string(GetLastError()) + ").");
  if (Application().Scaled) {
    const int actual = DpiForWindow(handle_);
    if (actual != pixelsPerInch_) ScaleTo(actual);
  }
  PlaceWindow(nullptr);
  CreateChildHandles();
}

void TForm::AddTooltips() {
  std::vector<TControl*> hinted;
  for (const auto& c : components_)
    if (auto* ctl = dynamic_cast<TControl*>(c.get()); ctl && ctl != this && ctl->ShowHint && !ctl->Hint.empty() && ctl->Handle())
      hinted.push_back(ctl);
  if (hinted.empty()) return;
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!tooltip_) return;  // hints are a help, not a need
  for (TControl* c : hinted) {
    std::wstring text = Wide(c->Hint);
    TOOLINFOW ti = {};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = handle_;
    ti.uId = reinterpret_cast<UINT_PTR>(c->Handle());
    ti.lpszText = text.data();
    SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

void TForm::Show() {
  if (!handle_) CreateFormHandle();
  ShowWindow(handle_, SW_SHOWNORMAL);
  UpdateWindow(handle_);
  if (TControl* first = FirstTabStop()) SetFocus(first->Handle());
  // Hints are only needed once the pointer can rest on a control: the window appears first.
  if (!tooltip_) AddTooltips();
}

bool TForm::Visible() const { return handle_ && IsWindowVisible(handle_); }

void TForm::Close() {
  if (handle_) PostMessageW(handle_, WM_CLOSE, 0, 0);
}

bool TForm::IsDialogMessage(MSG& msg) { return handle_ && ::IsDialogMessageW(handle_, &msg); }

TControl* TForm::FindById(int id) const {
  for (const auto& c : components_)
    if (auto* ctl = dynamic_cast<TControl*>(c.get()); ctl && ctl->ControlId() == id) return ctl;
  return nullptr;
}

LRESULT CALLBACK TForm::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* self = static_cast<TForm*>(cs->lpCreateParams);
    self->handle_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->HandleMessage(msg, wp, lp);
}

LRESULT TForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED && lp != 0) {
        // A handler may open a modal box; focus comes back to this control afterwards.
        if (HWND f = GetFocus(); f && IsChild(handle_, f)) lastFocus_ = f;
        if (TControl* c = FindById(LOWORD(wp))) Guarded([c] { c->Click(); });
      }
      return 0;  // IDOK and IDCANCEL from Enter and Escape have no meaning here
    case 0x02E0: {  // WM_DPICHANGED: the window moved to a monitor of another density
      const int ppi = LOWORD(wp);
      if (Application().Scaled && ppi > 0 && ppi != pixelsPerInch_) {
        ScaleTo(ppi);
        PlaceWindow(reinterpret_cast<const RECT*>(lp));
        RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE);
      }
      return 0;
    }
    case WM_ACTIVATE:
      // Keep the focused control across switches to other windows, as dialogs do.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(handle_, f)) lastFocus_ = f;
      } else {
        HWND target = lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_) ? lastFocus_ : nullptr;
        if (!target)
          if (TControl* first = FirstTabStop()) target = first->Handle();
        if (target) SetFocus(target);
      }
      return 0;
    case WM_SETFOCUS: {
      // The form passes the focus on to its control, as a dialog does.
      HWND target = lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_) ? lastFocus_ : nullptr;
      if (!target)
        if (TControl* first = FirstTabStop()) target = first->Handle();
      if (target) SetFocus(target);
      return 0;
    }
    case kAsyncCallMessage:
      Guarded([] { Application().ProcessAsyncCalls(); });
      return 0;
    case WM_CLOSE:
      DestroyWindow(handle_);
      return 0;
    case WM_DESTROY:
      if (tooltip_) {
        DestroyWindow(tooltip_);
        tooltip_ = nullptr;
      }
      if (Application().MainForm() == this) PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: {
      LRESULT r = DefWindowProcW(handle_, msg, wp, lp);
      SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
      DestroyHandle();
      return r;
    }
    default:
      return DefWindowProcW(handle_, msg, wp, lp);
  }
}

}  // namespace vantrelo
