// A thin control layer straight on Win32: a form, its controls and dialogs, each with only what
// the main window needs. Properties live in the objects and are applied when the window is made,
// so a form can be described, loaded from its designed layout and filled before it has a window
// (commands end the process before any window, font or common control exists).
//
// Lengths are pixels at the form's PixelsPerInch. A form starts at 96; when its window is made it
// moves to its monitor's density, and again on WM_DPICHANGED, scaling every control alike.
#pragma once

#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "window/form_layout.h"

namespace vantrelo {

class TForm;
class TWinContainer;

// A designed layout that is missing or does not fit its form.
class EFormLayout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct TBounds {
  int left = 0, top = 0, width = 0, height = 0;
};

class TComponent {
 public:
  explicit TComponent(TForm* owner) : owner_(owner) {}
  virtual ~TComponent() = default;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string Name;
  TForm* Owner() const { return owner_; }

  // Applies one property of the designed layout; false (with `error`) for a property this kind
  // of component does not have or a value of the wrong kind.
  virtual bool SetLayoutProperty(const TLayoutProperty& p, std::string& error);

 protected:
  TForm* owner_;
};

class TControl : public TComponent {
 public:
  explicit TControl(TForm* owner);
  ~TControl() override;

  void SetBounds(int left, int top, int width, int height);
  int Left() const { return bounds_.left; }
  int Top() const { return bounds_.top; }
  int Width() const { return bounds_.width; }
  int Height() const { return bounds_.height; }
  void SetLeft(int v) { SetBounds(v, bounds_.top, bounds_.width, bounds_.height); }
  void SetTop(int v) { SetBounds(bounds_.left, v, bounds_.width, bounds_.height); }
  void SetWidth(int v) { SetBounds(bounds_.left, bounds_.top, v, bounds_.height); }
  void SetHeight(int v) { SetBounds(bounds_.left, bounds_.top, bounds_.width, v); }

  // The caption of buttons, labels and group boxes; the text of edits. An edit's text is read
  // from its window, where the user may have changed it.
  virtual std::string Text() const;
  void SetText(const std::string& text);
  std::string Caption() const { return Text(); }
  void SetCaption(const std::string& caption) { SetText(caption); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  std::string Hint;
  bool ShowHint = false;
  // Position in the keyboard order among the siblings; -1 until set (the control is then put
  // after its siblings when it gets its parent). Labels and group boxes are not tab stops.
  int TabOrder = -1;
  std::function<void()> OnClick;

  TWinContainer* Parent() const { return parent_; }
  void SetParent(TWinContainer* parent);

  HWND Handle() const { return handle_; }
  int ControlId() const { return id_; }

  bool SetLayoutProperty(const TLayoutProperty& p, std::string& error) override;

  // Called by the form.
  virtual void CreateHandle();
  virtual void DestroyHandle();
  virtual void ScaleTo(int pixelsPerInch);  // recomputes the bounds from the design bounds
  virtual void ApplyFont(HFONT font);
  virtual void Click();

 protected:
  virtual const wchar_t* WindowClass() const = 0;
  virtual DWORD Style() const = 0;
  virtual DWORD ExStyle() const { return 0; }
  virtual void AfterHandleCreated() {}
  virtual void AfterTextChanged() {}
  virtual void ApplyBounds();
  virtual std::wstring WindowText() const;
  virtual bool IsTabStop() const { return true; }   // Tab stops on it
  virtual bool HasTabOrder() const { return true; }  // it has a place in the keyboard order
  virtual TControl* NamedControl() const { return nullptr; }  // the control a label names
  friend class TWinContainer;
  friend class TForm;

  TWinContainer* parent_ = nullptr;
  HWND handle_ = nullptr;
  TBounds bounds_;        // at the form's current PixelsPerInch
  TBounds designBounds_;  // the same at 96 pixels per inch
  std::string text_;
  bool enabled_ = true;
  int id_;
};

// A control that holds others: the form and the group box.
class TWinContainer : public TControl {
 public:
  using TControl::TControl;
  void CreateHandle() override;
  void DestroyHandle() override;
  void ScaleTo(int pixelsPerInch) override;
  void ApplyFont(HFONT font) override;

 protected:
  friend class TControl;
  // Makes the children's windows in keyboard order, each label right before the control it names.
  void CreateChildHandles();
  // Children in keyboard order: the window order that Tab follows.
  std::vector<TControl*> InTabOrder() const;
  // The first control that Tab would reach, inside containers too; null when there is none.
  TControl* FirstTabStop() const;
  std::vector<TControl*> children_;
};

}  // namespace vantrelo
