/*
 * Keeps a window's frame and caption in its non-client area. WM_NCCALCSIZE reserves the border
 * from the owning form's font and density, and WM_NCPAINT draws into that border, so both must
 * measure the same font. WndProc finds its object through GWLP_USERDATA, which WM_NCCREATE fills;
 * until then, or without an owner, 96 pixels per inch and the device context's own font serve. A
 * new font recalculates the border, while new text or a changed enabled state only repaints it.
 */
#include "window/group_box.h"

#include <algorithm>
#include <string>

#include "base/system_functions_win32.h"
#include "base/handles_win32.h"
#include "window/form.h"
#include "window/scaling.h"

namespace vantrelo {

namespace {
const wchar_t kGroupBoxClass[] = L"VantreloGroupBox";

struct GroupInsets {
  int left, top, right, bottom;
};

// Without a device context the height is 0, which InsetsOf raises to the edge width.
int FontHeight(HWND hwnd, HFONT font) {
  TWindowDc dc(GetDC(hwnd), {hwnd});
  if (!dc) return 0;
  HGDIOBJ old = font ? SelectObject(dc.Get(), font) : nullptr;
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc.Get(), &tm);
  if (old) SelectObject(dc.Get(), old);
  return tm.tmHeight;
}

// At 144 pixels per inch the edge is 2 * 144 / 96 = 3, so a font 24 pixels high gives insets of 3,
// 24, 3 and 3.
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
  // Client corners go to screen coordinates and then lose the window's origin, because a window DC
  // counts from the window's corner. With the window at (100, 200), a client corner at screen
  // (102, 216) becomes (2, 16).
  MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&cr), 2);
  OffsetRect(&cr, -wr.left, -wr.top);
  const int w = wr.right - wr.left, h = wr.bottom - wr.top;

  TWindowDc windowDc(GetWindowDC(hwnd), {hwnd});
  if (!windowDc) return;
  const HDC dc = windowDc.Get();
  // Without this the fill below would wipe the inside of the box, which WM_NCPAINT does not
  // redraw.
  ExcludeClipRect(dc, cr.left, cr.top, cr.right, cr.bottom);
  RECT all = {0, 0, w, h};
  FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));

  HFONT font = form ? form->Font() : nullptr;
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW tm = {};
  GetTextMetricsW(dc, &tm);
  // The top line runs through the middle of the caption: a text height of 16 starts the frame at
  // 8.
  RECT frame = {0, tm.tmHeight / 2, w, h};
  const bool enabled = IsWindowEnabled(hwnd) != FALSE;
  bool themed = false;
  const TUxthemeFunctions& ux = Uxtheme();
  if (ux.OpenThemeData && ux.CloseThemeData && ux.DrawThemeBackground) {
    if (HTHEME theme = ux.OpenThemeData(hwnd, L"BUTTON")) {
      const int kGroupBoxPart = 4, kNormal = 1, kDisabled = 2;
      // Only a successful draw counts, so a missing theme or a failed call falls through to the
      // etched edge.
      themed =
          SUCCEEDED(ux.DrawThemeBackground(theme, dc, kGroupBoxPart, enabled ? kNormal : kDisabled, &frame, nullptr));
      ux.CloseThemeData(theme);
    }
  }
  if (!themed) DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);

  const int len = GetWindowTextLengthW(hwnd);
  // One character more than the length, for the terminating null; the resize then keeps just what
  // was copied.
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(hwnd, text.data(), len + 1))));
  if (!text.empty()) {
    const int indent = ScaleBetween(6, form ? form->PixelsPerInch() : kDesignPixelsPerInch, kDesignPixelsPerInch);
    RECT tr = {indent, 0, w - indent, tm.tmHeight};
    // The opaque background covers the frame line behind the caption, which makes the gap in it.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    // The pair of colours that stays readable in every high-contrast scheme: button text on
    // button face.
    SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
  }
  if (oldFont) SelectObject(dc, oldFont);
}
}  // namespace

const wchar_t* TGroupBox::WindowClass() const {
  // Set only on success, so a failed registration is tried again at the next call.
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
    // Breaks rather than returns, because DefWindowProcW must still handle the message for
    // creation to go on.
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
      // A box narrower than its insets gets an empty client area, not an inverted one: left 2 and
      // right 3 - 2 = 1 give right 2.
      r->right = std::max(r->left, r->right - in.right);
      r->bottom = std::max(r->top, r->bottom - in.bottom);
      return 0;
    }
    case WM_NCPAINT:
      PaintGroupFrame(hwnd, self ? self->Owner() : nullptr);
      return 0;
    // Points on the frame count as client area, so the mouse there sends ordinary client messages.
    case WM_NCHITTEST: {
      LRESULT hit = DefWindowProcW(hwnd, msg, wp, lp);
      return hit == HTNOWHERE || hit == HTBORDER ? HTCLIENT : hit;
    }
    case WM_SETFONT:
      // SWP_FRAMECHANGED brings a new WM_NCCALCSIZE although the size stays the same, so the top
      // inset follows the font.
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      return 0;
    case WM_SETTEXT:
    case WM_ENABLE: {
      // The default handling comes first, so that the repaint reads the new text.
      LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
      return r;
    }
    // The parent's result is returned because some notifications take their answer from it.
    case WM_COMMAND:
    case WM_NOTIFY:
      // Controls inside report to the form.
      return SendMessageW(GetParent(hwnd), msg, wp, lp);
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace vantrelo
