/*
 * Builds and runs a top-level window whose controls come from a parsed layout. LoadLayout records
 * the design values and creates the components; Show creates the native window when there is none,
 * scaled to the monitor's density, and then the child windows. From then on WndProc passes
 * messages to HandleMessage, which deals with clicks, density changes, focus and closing. Lengths
 * are held twice, in design pixels and in pixels of the current density, and ScaleTo derives the
 * second from the first. The busy flag holds back clicks and closing while work runs.
 */
#include "window/form.h"

#include <algorithm>

#include "base/system_functions_win32.h"
#include "base/exception_message.h"
#include "base/text_win32.h"
#include "window/application.h"
#include "window/controls.h"
#include "window/dialogs.h"
#include "window/dpi.h"
#include "window/group_box.h"
#include "window/scaling.h"

namespace vantrelo {

namespace {

// Runs a handler from inside a window procedure: nothing may unwind through the system's frames.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (...) {
    Application().HandleException();
  }
}

}  // namespace

namespace {
const wchar_t kFormClass[] = L"VantreloForm";
}

TForm::TForm() : TWinContainer(this) {}

// DestroyWindow sends WM_DESTROY and WM_NCDESTROY before it returns, so they still find this
// object's members. A derived form's part is already gone by now, and its override of
// HandleMessage is not called.
TForm::~TForm() {
  if (handle_) DestroyWindow(handle_);
}

TComponent* TForm::FindComponent(std::string_view name) const {
  for (const auto& c : components_)
    if (c->Name == name) return c.get();
  return nullptr;
}

// Forgets what the form itself remembers of the control, then destroys its window and last the
// object. busyClickable_ and lastFocus_ would otherwise keep pointing at something gone. The
// caller's own pointer is stale afterwards and must be cleared, as TForm1::HideProgress does.
void TForm::Destroy(TComponent* component) {
  if (!component) return;
  if (auto* control = dynamic_cast<TControl*>(component)) {
    if (control == busyClickable_) busyClickable_ = nullptr;
    if (HWND h = control->Handle()) {
      if (lastFocus_ == h) lastFocus_ = nullptr;
      DestroyWindow(h);
      control->DestroyHandle();
    }
    control->SetParent(nullptr);
  }
  components_.erase(std::remove_if(components_.begin(), components_.end(),
                                   [component](const auto& c) { return c.get() == component; }),
                    components_.end());
}

// Applies the form's properties, then creates the controls in the order written. The first fault
// throws EFormLayout with its line; components made before it stay in the form.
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
    // rfind with position 0 is a test for the prefix On. BindEvent refuses without filling error,
    // and that empty error is what picks the message about a missing handler, so it has to be
    // empty before each property.
    bool ok = p.name.rfind("On", 0) == 0
                  ? (p.Expect(TLayoutValue::Kind::Identifier, error) && BindEvent(*this, p.name, p.value.text))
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
                    ? (p.Expect(TLayoutValue::Kind::Identifier, error) && BindEvent(*c, p.name, p.value.text))
                    : c->SetLayoutProperty(p, error);
      if (!ok) fail(p.line, error.empty() ? "no handler " + p.value.text + " for " + p.name + " of " + o.name : error);
      error.clear();
    }
    if (auto* control = dynamic_cast<TControl*>(c)) control->SetParent(this);
  }
}

// Refuses every event, so a layout with an On property loads only into a form that overrides this.
bool TForm::BindEvent(TComponent&, const std::string&, const std::string&) { return false; }

// Each refusal must leave a text in error, or LoadLayout would blame a missing handler.
bool TForm::SetLayoutProperty(const TLayoutProperty& p, std::string& error) {
  using K = TLayoutValue::Kind;
  const std::string& n = p.name;
  if (n == "PixelsPerInch") {
    if (!p.Expect(K::Integer, error)) return false;
    if (p.value.integer < 24 || p.value.integer > 2400) {
      error = "PixelsPerInch out of range";
      return false;
    }
    pixelsPerInch_ = p.value.integer;
    return true;
  }
  if (n == "ClientWidth" || n == "ClientHeight" || n == "Left" || n == "Top") {
    if (!p.Expect(K::Integer, error)) return false;
    if (n == "ClientWidth") SetClientWidth(p.value.integer);
    if (n == "ClientHeight") SetClientHeight(p.value.integer);
    // Kept in design pixels: with PixelsPerInch at twice kDesignPixelsPerInch, a Left of 300 is
    // stored as 150.
    if (n == "Left") designLeft_ = ScaleBetween(p.value.integer, kDesignPixelsPerInch, pixelsPerInch_);
    if (n == "Top") designTop_ = ScaleBetween(p.value.integer, kDesignPixelsPerInch, pixelsPerInch_);
    return true;
  }
  if (n == "Caption") return TControl::SetLayoutProperty(p, error);
  if (n == "BorderStyle") {
    if (!p.Expect(K::Identifier, error)) return false;
    if (p.value.text == "bsSingle" || p.value.text == "bsSizeable") {
      sizeable_ = p.value.text == "bsSizeable";
      return true;
    }
    error = "BorderStyle " + p.value.text + " is not supported";
    return false;
  }
  if (n == "BorderIcons") {
    if (!p.Expect(K::Set, error)) return false;
    // The set is the full list: an icon it leaves out is off, and [] turns off all three.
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
    if (!p.Expect(K::Identifier, error)) return false;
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
  if (handle_) PlaceWindow();
}

// A window already visible keeps its top left corner in PlaceWindow, so it grows or shrinks at the
// bottom.
void TForm::SetClientHeight(int v) {
  clientHeight_ = v;
  designClientHeight_ = ScaleBetween(v, kDesignPixelsPerInch, pixelsPerInch_);
  if (handle_) PlaceWindow();
}

// Registers the class once for all forms. If that fails the flag stays false, so a later call
// tries again.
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

// Takes the system's message font at this density where Windows offers that call, else the one for
// the system density scaled to this one, else 12 design pixels of Segoe UI. It reads
// pixelsPerInch_, so that must be set first.
void TForm::MakeFont() {
  NONCLIENTMETRICSW ncm = {};
  ncm.cbSize = sizeof ncm;
  LOGFONTW lf = {};
  const auto forDpi = User32().SystemParametersInfoForDpi;
  if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0, static_cast<UINT>(pixelsPerInch_))) {
    lf = ncm.lfMessageFont;
  } else if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
    lf = ncm.lfMessageFont;
    lf.lfHeight = ScaleBetween(lf.lfHeight, pixelsPerInch_, SystemDpi());
  } else {
    // A negative height asks for the height of the characters without the cell's internal leading;
    // at twice the design density it is -24.
    lf.lfHeight = -ScaleBetween(12, pixelsPerInch_, kDesignPixelsPerInch);
    lf.lfWeight = FW_NORMAL;
    lstrcpynW(lf.lfFaceName, L"Segoe UI", LF_FACESIZE);
  }
  TFontHandle font(CreateFontIndirectW(&lf));
  if (!font) return;
  // The controls take the new font before the old one is deleted.
  if (handle_) {
    for (TControl* c : children_) c->ApplyFont(font.Get());
  }
  font_ = std::move(font);
}

// Computes from the design lengths and not from the present ones, so repeated moves between
// monitors do not add up rounding errors. The window's own size is left to the caller, which
// follows with PlaceWindow or SetWindowPos.
void TForm::ScaleTo(int pixelsPerInch) {
  if (pixelsPerInch <= 0) return;
  pixelsPerInch_ = pixelsPerInch;
  clientWidth_ = ScaleBetween(designClientWidth_, pixelsPerInch, kDesignPixelsPerInch);
  clientHeight_ = ScaleBetween(designClientHeight_, pixelsPerInch, kDesignPixelsPerInch);
  for (TControl* c : children_) c->ScaleTo(pixelsPerInch);
  MakeFont();
}

SIZE TForm::WindowSizeAt(int pixelsPerInch) const {
  RECT r = {0, 0, ScaleBetween(designClientWidth_, pixelsPerInch, kDesignPixelsPerInch),
            ScaleBetween(designClientHeight_, pixelsPerInch, kDesignPixelsPerInch)};
  const auto adjustForDpi = User32().AdjustWindowRectExForDpi;
  if (!adjustForDpi || !adjustForDpi(&r, Style(), FALSE, ExStyle(), static_cast<UINT>(pixelsPerInch)))
    AdjustWindowRectEx(&r, Style(), FALSE, ExStyle());
  // The frame pushes left and top below zero: a client width of 400 with 8 pixels on each side
  // gives -8 to 408, so 416.
  return {r.right - r.left, r.bottom - r.top};
}

// Sets the window's size for the current density. A visible window stays where it is; before that
// it is centred on the primary monitor or put at its designed place.
void TForm::PlaceWindow() {
  const SIZE size = WindowSizeAt(pixelsPerInch_);
  int x, y;
  if (handle_ && IsWindowVisible(handle_)) {
    RECT cur;
    GetWindowRect(handle_, &cur);
    x = cur.left;
    y = cur.top;
  } else if (screenCenter_) {
    MONITORINFO mi = {};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(PrimaryMonitor(), &mi);
    x = mi.rcMonitor.left + (mi.rcMonitor.right - mi.rcMonitor.left - size.cx) / 2;
    y = mi.rcMonitor.top + (mi.rcMonitor.bottom - mi.rcMonitor.top - size.cy) / 2;
  } else {
    x = ScaleBetween(designLeft_, pixelsPerInch_, kDesignPixelsPerInch);
    y = ScaleBetween(designTop_, pixelsPerInch_, kDesignPixelsPerInch);
  }
  if (!handle_) return;
  SetWindowPos(handle_, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
  FitClientArea();
}

void TForm::FitClientArea() {
  // The frame the system really draws may differ from the computed one (a caption drawn at
  // another density, for one); the client area is what must come out right. Where the two
  // agree, as Windows makes them agree, nothing moves.
  RECT wr, cr;
  GetWindowRect(handle_, &wr);
  GetClientRect(handle_, &cr);
  // The client rectangle starts at 0, so right and bottom are its size. If 374 is wanted and
  // bottom is 370, dh is 4 and the window grows by 4.
  const int dw = clientWidth_ - cr.right, dh = clientHeight_ - cr.bottom;
  if (dw != 0 || dh != 0)
    SetWindowPos(handle_, nullptr, 0, 0, wr.right - wr.left + dw, wr.bottom - wr.top + dh,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::CreateFormHandle() {
  const auto initControls = Comctl32().InitCommonControlsEx;
  if (initControls) {
    INITCOMMONCONTROLSEX icc = {sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    initControls(&icc);
  }
  // Build at the density of the monitor the window will open on.
  ScaleTo(Application().Scaled ? DpiForWindow(nullptr) : pixelsPerInch_);
  // this reaches WndProc as lpCreateParams, and handle_ is set there before this call returns. The
  // position and size are provisional until PlaceWindow.
  handle_ = CreateWindowExW(ExStyle(), WindowClass(), WindowText().c_str(), Style(), CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!handle_) throw std::runtime_error("Could not create the window (error " + std::to_string(GetLastError()) + ").");
  if (Application().Scaled) {
    // The window may have come up on another monitor than foreseen. Scaling again now, before the
    // child windows are created, lets them start in their final size.
    const int actual = DpiForWindow(handle_);
    if (actual != pixelsPerInch_) ScaleTo(actual);
  }
  PlaceWindow();
  CreateChildHandles();
}

// Covers the controls that have a window now. Show calls it only while there is no tooltip window,
// so a control added later gets no hint from here.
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
    // The tool is named by its window handle, and the tooltip watches that window's mouse messages
    // itself, so the form relays none.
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

bool TForm::IsDialogMessage(MSG& msg) { return handle_ && ::IsDialogMessageW(handle_, &msg); }

// Names the one control whose clicks still count while the form is busy. SetBusy(false) clears it,
// so it has to be named for each piece of work.
void TForm::SetBusyClickable(TControl* control) {
  busyClickable_ = control;
  UpdateCursor();
}

void TForm::SetBusy(bool busy) {
  busy_ = busy;
  // A close request from earlier work must not end this one. When work ends the request is kept,
  // so that TForm1::PrintEnded can still ask for it after SetBusy(false).
  if (busy) closeAsked_ = false;
  else busyClickable_ = nullptr;
  UpdateCursor();
  // Disabled buttons gave up the focus; it goes back to the control that had it.
  if (handle_ && !busy && GetActiveWindow() == handle_) RestoreFocus();
}

void TForm::UpdateCursor() {
  if (!handle_) return;
  // The pointer shows the change at once, not only once it moves: the window under it (this one
  // or a control of it) chooses its cursor again.
  POINT at;
  if (!GetCursorPos(&at)) return;
  HWND under = WindowFromPoint(at);
  if (under && (under == handle_ || IsChild(handle_, under)))
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
}

// Posts, so the caller's code goes on before the window is closed. The request takes the same way
// as the title bar's close button and is held back while the form is busy.
void TForm::Close() {
  if (handle_) PostMessageW(handle_, WM_CLOSE, 0, 0);
}

TControl* TForm::FindById(int id) const {
  for (const auto& c : components_)
    if (auto* ctl = dynamic_cast<TControl*>(c.get()); ctl && ctl->ControlId() == id) return ctl;
  return nullptr;
}

void TForm::RestoreFocus() {
  HWND target = lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_) ? lastFocus_ : nullptr;
  if (!target)
    if (TControl* first = FirstTabStop()) target = first->Handle();
  if (target) SetFocus(target);
}

LRESULT CALLBACK TForm::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    auto* self = static_cast<TForm*>(cs->lpCreateParams);
    // Set here because messages that arrive while CreateWindowExW still runs already use handle_.
    self->handle_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // WM_GETMINMAXINFO can come before WM_NCCREATE, when no object is stored yet.
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->HandleMessage(msg, wp, lp);
}

LRESULT TForm::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (HIWORD(wp) == BN_CLICKED && lp != 0) {
        TControl* c = FindById(LOWORD(wp));
        // While busy no click counts but the work's Cancel, also one that reaches a disabled
        // button as a message.
        if (!c || (busy_ && c != busyClickable_)) return 0;
        // A handler may open a modal box; focus comes back to this control afterwards.
        if (HWND f = GetFocus(); f && IsChild(handle_, f)) lastFocus_ = f;
        Guarded([c] { c->Click(); });
      }
      return 0;  // IDOK and IDCANCEL from Enter and Escape have no meaning here
    case WM_GETDPISCALEDSIZE:  // the size at the new density, asked before the move
      if (!Application().Scaled) return FALSE;
      *reinterpret_cast<SIZE*>(lp) = WindowSizeAt(static_cast<int>(wp));
      // TRUE makes Windows take this size; otherwise it would scale the whole window in
      // proportion, although the frame need not grow exactly so.
      return TRUE;
    case WM_DPICHANGED: {  // the window moved to a monitor of another density
      if (!Application().Scaled) return 0;
      const int ppi = LOWORD(wp);
      // Comes before the window is resized, as FitClientArea compares with the client size of the
      // new density.
      if (ppi > 0 && ppi != pixelsPerInch_) ScaleTo(ppi);
      // The rectangle Windows suggests is taken as given: it keeps the window under the cursor
      // and has the size answered to WM_GETDPISCALEDSIZE.
      const RECT* r = reinterpret_cast<const RECT*>(lp);
      SetWindowPos(handle_, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      FitClientArea();
      RedrawWindow(handle_, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_ERASE);
      return 0;
    }
    case WM_ACTIVATE:
      // Keep the focused control across switches to other windows, as dialogs do.
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        if (f && IsChild(handle_, f)) lastFocus_ = f;
      } else {
        RestoreFocus();
      }
      return 0;
    case WM_SETFOCUS:
      // The form passes the focus on to its control, as a dialog does.
      RestoreFocus();
      return 0;
    case kAsyncCallMessage:
      Guarded([] { Application().ProcessAsyncCalls(); });
      return 0;
    case WM_SETCURSOR:
      if (busy_) {
        // IDC_APPSTARTING (working, and Cancel can be clicked) or IDC_WAIT.
        SetCursor(LoadCursorW(nullptr, MAKEINTRESOURCEW(busyClickable_ ? 32650 : 32514)));
        // TRUE stops the search for a cursor. A control's default handling asks its parent first,
        // so the busy pointer can show over the controls too.
        return TRUE;
      }
      return DefWindowProcW(handle_, msg, wp, lp);
    case WM_CLOSE:
      // Work still running uses what closing would destroy: it is kept for when the work ends.
      if (busy_) {
        closeAsked_ = true;
        return 0;
      }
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
      // This is the window's last message. The default processing above still needs handle_; after
      // it the stored pointer is cleared, so that WndProc cannot reach the form through a dead
      // window.
      SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
      DestroyHandle();
      return r;
    }
    default:
      return DefWindowProcW(handle_, msg, wp, lp);
  }
}

}  // namespace vantrelo
