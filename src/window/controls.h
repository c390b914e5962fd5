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
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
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
  const std::vector<TControl*>& Children() const { return children_; }
  void CreateHandle() override;
  void DestroyHandle() override;
  void ScaleTo(int pixelsPerInch) override;
  void ApplyFont(HFONT font) override;

 protected:
  friend class TControl;
  void CreateChildHandles();
  // Children in keyboard order: the window order that Tab follows.
  std::vector<TControl*> InTabOrder() const;
  // The first control that Tab would reach, inside containers too; null when there is none.
  TControl* FirstTabStop() const;
  std::vector<TControl*> children_;
};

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

 protected:
  void AfterHandleCreated() override;
  const wchar_t* WindowClass() const override { return L"STATIC"; }
  DWORD Style() const override;
  bool IsTabStop() const override { return false; }
  bool HasTabOrder() const override { return false; }
  void AfterTextChanged() override { ApplyBounds(); }
  void ApplyBounds() override;
};

class TEdit : public TControl {
 public:
  using TControl::TControl;
  std::string Text() const override;
  bool SetLayoutProperty(const TLayoutProperty& p, std::string& error) override;

 protected:
  const wchar_t* WindowClass() const override { return L"EDIT"; }
  DWORD Style() const override;
  DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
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
  std::vector<std::string> items_;
  int itemIndex_ = -1;
  int itemHeight_ = 0;  // design units; 0: the system's
};

// A framed, captioned container. Its frame and caption are its non-client area, so its
// children's positions are relative to the inside of the frame.
class TGroupBox : public TWinContainer {
 public:
  using TWinContainer::TWinContainer;
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

 protected:
  const wchar_t* WindowClass() const override;
  DWORD Style() const override;
  DWORD ExStyle() const override { return WS_EX_CONTROLPARENT; }
  bool IsTabStop() const override { return false; }
  void AfterHandleCreated() override;
};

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

// The top-level window.
class TForm : public TWinContainer {
 public:
  TForm();
  ~TForm() override;

  // Builds the form's designed layer: its own properties, then one component per control
  // section, parented to the form. Raises EFormLayout naming the fault.
  void LoadLayout(const TFormLayout& layout);
  TComponent* FindComponent(std::string_view name) const;

  // Creates a component owned by the form; it lives as long as the form.
  template <class T>
  T* Create(const std::string& name) {
    auto c = std::make_unique<T>(this);
    c->Name = name;
    T* raw = c.get();
    components_.push_back(std::move(c));
    return raw;
  }

  int PixelsPerInch() const { return pixelsPerInch_; }
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }
  void SetClientWidth(int v);
  void SetClientHeight(int v);

  std::function<void()> OnCreate;

  // Makes the window (once), scaled to its monitor, and shows it.
  void Show();
  bool Visible() const;
  void Close();

  bool SetLayoutProperty(const TLayoutProperty& p, std::string& error) override;
  void ScaleTo(int pixelsPerInch) override;
  HFONT Font() const { return font_; }

  // For the message loop: keyboard navigation among the controls.
  bool IsDialogMessage(MSG& msg);

 protected:
  // Binds an event of the designed layer (OnClick, OnCreate) to a handler of the form class by
  // name; false when the form has no such handler.
  virtual bool BindEvent(TComponent& component, const std::string& event, const std::string& handler);
  virtual LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

  const wchar_t* WindowClass() const override;
  DWORD Style() const override;
  DWORD ExStyle() const override { return WS_EX_CONTROLPARENT; }
  bool IsTabStop() const override { return false; }

 private:
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void CreateFormHandle();
  void MakeFont();
  void AddTooltips();
  void PlaceWindow(const RECT* suggested);
  TControl* FindById(int id) const;

  std::vector<std::unique_ptr<TComponent>> components_;
  int pixelsPerInch_ = 96;
  int clientWidth_ = 0, clientHeight_ = 0;                // at pixelsPerInch_
  int designClientWidth_ = 0, designClientHeight_ = 0;  // at 96
  int designLeft_ = 0, designTop_ = 0;
  bool sizeable_ = false, minimizeBox_ = false, maximizeBox_ = false, systemMenu_ = true;
  bool screenCenter_ = false;
  HFONT font_ = nullptr;
  HWND tooltip_ = nullptr;
  HWND lastFocus_ = nullptr;
};

// The two message channels of the window, modal to the main form when it is shown.
// Plain: caption = the application's title, no icon, OK.
void ShowMessage(const std::string& text);
// Warning: caption "Warning", warning icon, Yes and No with Yes the default. True for Yes only.
bool WarningYesNo(const std::string& text);

// The monitor density of a window, or of the primary monitor for null (96 when unknown).
int DpiForWindow(HWND hwnd);

}  // namespace vantrelo
