/*
 * Keeps a control's bounds, text and enabled state in the object and mirrors them to a Win32 child
 * window once one exists. Those setters store first and touch the window only when handle_ is set,
 * so a layout can be applied before windows are made. CreateHandle later builds the window from
 * the stored state, and containers pass creation, scaling, fonts and the loss of handles down to
 * their children.
 */
#include "window/control.h"

#include <algorithm>

#include "base/text_win32.h"
#include "window/form.h"
#include "window/scaling.h"

namespace vantrelo {

namespace {

int g_nextControlId = 100;  // below 100: IDOK, IDCANCEL and the like, which IsDialogMessage sends

TBounds ScaledBounds(const TBounds& b, int toPpi, int fromPpi) {
  return {ScaleBetween(b.left, toPpi, fromPpi), ScaleBetween(b.top, toPpi, fromPpi),
          ScaleBetween(b.width, toPpi, fromPpi), ScaleBetween(b.height, toPpi, fromPpi)};
}

}  // namespace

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
  // bounds_ holds pixels at the form's density and designBounds_ the same rectangle at the design
  // density; both must change together, since ScaleTo recomputes bounds_ from the design values.
  // At 144 pixels per inch, a width of 150 is kept as 100 design units.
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
  // Runs before this control joins the list, so it is compared with its siblings only. It goes
  // after the highest order in use and fills no gaps: siblings at 0 and 4 give 5. An order set
  // earlier is kept.
  if (TabOrder < 0 && HasTabOrder()) {
    int next = 0;
    for (TControl* c : parent_->children_)
      if (c->TabOrder >= next) next = c->TabOrder + 1;
    TabOrder = next;
  }
  parent_->children_.push_back(this);
  // A parent without a window makes this one later, through CreateChildHandles.
  if (parent_->handle_) CreateHandle();
}

bool TControl::SetLayoutProperty(const TLayoutProperty& p, std::string& error) {
  using K = TLayoutValue::Kind;
  const std::string& n = p.name;
  if (n == "Left" || n == "Top" || n == "Width" || n == "Height") {
    // The type check comes before any setter, so a mistyped value leaves the control unchanged and
    // only fills in error.
    if (!p.Expect(K::Integer, error)) return false;
    int v = p.value.integer;
    if (n == "Left") SetLeft(v);
    if (n == "Top") SetTop(v);
    if (n == "Width") SetWidth(v);
    if (n == "Height") SetHeight(v);
    return true;
  }
  if (n == "Caption" || n == "Text" || n == "Hint") {
    if (!p.Expect(K::Text, error)) return false;
    if (n == "Hint")
      Hint = p.value.text;
    else
      SetText(p.value.text);
    return true;
  }
  if (n == "TabOrder") {
    if (!p.Expect(K::Integer, error)) return false;
    if (p.value.integer < 0) {
      error = "TabOrder must not be negative";
      return false;
    }
    TabOrder = p.value.integer;
    return true;
  }
  if (n == "Enabled") {
    bool b = true;
    if (!p.ReadBool(b, error)) return false;
    SetEnabled(b);
    return true;
  }
  if (n == "ShowHint") return p.ReadBool(ShowHint, error);
  // Colours and hints are never inherited here: every control has the system's colours and
  // shows a hint only when its own ShowHint says so.
  if (n == "ParentColor" || n == "ParentShowHint") {
    bool ignored = false;
    return p.ReadBool(ignored, error);
  }
  return TComponent::SetLayoutProperty(p, error);
}

void TControl::CreateHandle() {
  // Makes repeated calls harmless: CreateChildHandles can reach a control that already has its
  // window, and a child window cannot exist before its parent's.
  if (handle_ || !parent_ || !parent_->handle_) return;
  DWORD style = WS_CHILD | WS_VISIBLE | Style();
  if (!enabled_) style |= WS_DISABLED;
  if (IsTabStop()) style |= WS_TABSTOP;
  // For a child window the menu argument carries the control's id.
  handle_ = CreateWindowExW(ExStyle(), WindowClass(), WindowText().c_str(), style, bounds_.left, bounds_.top,
                            bounds_.width, bounds_.height, parent_->handle_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), GetModuleHandleW(nullptr), this);
  if (!handle_) throw std::runtime_error("Could not create the control " + Name + " (error " + std::to_string(GetLastError()) + ").");
  // The font before anything is measured or laid out, so that each control does that once; no
  // redraw, the window is not painted yet.
  if (HFONT f = owner_ ? owner_->Font() : nullptr) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(f), FALSE);
  AfterHandleCreated();
}

// Only forgets the handle; Windows itself destroys child windows along with their parent.
void TControl::DestroyHandle() { handle_ = nullptr; }

void TControl::ScaleTo(int pixelsPerInch) {
  // Always starts from the design bounds, so rounding errors do not add up when the density
  // changes repeatedly.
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
  // Stable, so controls with equal TabOrder stay in the order they were added.
  std::stable_sort(v.begin(), v.end(), [](TControl* a, TControl* b) { return a->TabOrder < b->TabOrder; });
  return v;
}

TControl* TWinContainer::FirstTabStop() const {
  for (TControl* c : InTabOrder()) {
    if (!c->handle_ || !c->enabled_) continue;
    // Searches depth first. A container is never returned itself, and one without a usable tab
    // stop inside is passed over.
    if (auto* container = dynamic_cast<TWinContainer*>(c)) {
      if (TControl* inner = container->FirstTabStop()) return inner;
    } else if (c->IsTabStop()) {
      return c;
    }
  }
  return nullptr;
}

void TWinContainer::CreateChildHandles() {
  // Windows are made in keyboard order, so that Tab follows TabOrder. A label takes no place in
  // it, so one that names a sibling can come right before it; other labels come first.
  const std::vector<TControl*> order = InTabOrder();
  auto isSibling = [&](TControl* c) { return c && std::find(order.begin(), order.end(), c) != order.end(); };
  for (TControl* c : order) {
    // Skipped here because the inner loop makes this label just before the sibling it names. A
    // label that names a control outside this container is made at its own turn.
    if (isSibling(c->NamedControl())) continue;
    for (TControl* label : order)
      if (label->NamedControl() == c) label->CreateHandle();
    c->CreateHandle();
  }
}

void TWinContainer::CreateHandle() {
  // The container's own window must come first, because its children refuse to be created without
  // a parent handle.
  TControl::CreateHandle();
  CreateChildHandles();
}

void TWinContainer::DestroyHandle() {
  // Children must drop their handles too, or a later CreateHandle would take them for existing
  // windows and return early.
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

}  // namespace vantrelo
