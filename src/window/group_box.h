// The group box: drawn by the window itself, so that it frames its controls alike on every system.
#pragma once

#include "window/control.h"

namespace vantrelo {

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

}  // namespace vantrelo
