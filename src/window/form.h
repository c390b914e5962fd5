// The top-level window of the control layer: it owns its components, loads its designed layer,
// follows its monitor's density and runs the window procedure that dispatches to its controls.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/handles_win32.h"
#include "window/control.h"
#include "window/form_layout.h"

namespace vantrelo {

// The top-level window.
class TForm : public TWinContainer {
 public:
  TForm();
  ~TForm() override;

  // Builds the form's designed layer: its own properties, then one component per control
  // section, parented to the form. Raises EFormLayout naming the fault.
  void LoadLayout(const TFormLayout& layout);
  TComponent* FindComponent(std::string_view name) const;
  // Destroys a component made with Create, and its window.
  void Destroy(TComponent* component);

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

  bool SetLayoutProperty(const TLayoutProperty& p, std::string& error) override;
  void ScaleTo(int pixelsPerInch) override;
  HFONT Font() const { return font_.Get(); }

  // For the message loop: keyboard navigation among the controls.
  bool IsDialogMessage(MSG& msg);

  // While busy (work running on a thread of its own), the window goes on painting and answering
  // but shows the wait cursor and takes no click of any of its buttons; a request to close it is
  // kept (CloseAsked) instead of carried out, for the owner of the work to honour once it ends.
  void SetBusy(bool busy);
  bool Busy() const { return busy_; }
  // While busy, the one control that still takes a click (the Cancel of the work), or none; the
  // pointer then shows that the window works on and can be used.
  void SetBusyClickable(TControl* control);
  bool CloseAsked() const { return closeAsked_; }
  // Asks the window to close, as its close box does.
  void Close();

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
  // The window's outer size for its client area at a density.
  SIZE WindowSizeAt(int pixelsPerInch) const;
  // Sizes the window for its client area; where it opens, or where it is when already shown.
  void PlaceWindow();
  void FitClientArea();
  TControl* FindById(int id) const;
  // The pointer over the window shows the busy state at once, not only once it moves.
  void UpdateCursor();
  // Gives the focus back to the control that had it last (else the first tab stop), as a dialog does.
  void RestoreFocus();

  std::vector<std::unique_ptr<TComponent>> components_;
  int pixelsPerInch_ = 96;
  int clientWidth_ = 0, clientHeight_ = 0;                // at pixelsPerInch_
  int designClientWidth_ = 0, designClientHeight_ = 0;  // at 96
  int designLeft_ = 0, designTop_ = 0;
  bool sizeable_ = false, minimizeBox_ = false, maximizeBox_ = false, systemMenu_ = true;
  bool screenCenter_ = false;
  TFontHandle font_;
  HWND tooltip_ = nullptr;
  HWND lastFocus_ = nullptr;
  bool busy_ = false;
  TControl* busyClickable_ = nullptr;
  bool closeAsked_ = false;
};

}  // namespace vantrelo
