// uidriver: drives another process's windows for the end-to-end tests, as a user would, and
// reports what it sees as JSON, one object per line.
//
//   uidriver.exe <command> [--option value | --flag]...
//
// Window filters (all given ones must match; top-level windows only):
//   --hwnd H  --caption TEXT  --caption-contains TEXT  --class NAME  --exe NAME|PATH  --hidden
//   (visible windows only unless --hidden is given; --exe matches the file name, or the full
//   path when it holds a backslash, letter case ignored)
// Control filters (inside the window): --id N  --text TEXT  --ctl-class NAME  --nth K (0-based)
// --timeout MS bounds every wait (default 5000).
//
// Commands:
//   windows                      list the matching top-level windows now
//   wait                         wait for a matching window and describe it
//   wait-gone                    wait until no window matches
//   watch --duration MS [--stop-file PATH]
//                                watch for a matching window until the time is up or the file
//                                exists; prints {"seen":false} or the first window seen
//   controls                     describe every control of the window (rectangles relative to
//                                the window's client area, and to the parent's client area; the
//                                text of the static right before it in window order, by which
//                                screen readers name an edit or a list; for an edit also which
//                                part of its text shows)
//   text                         read a control's text
//   click                        click a button (refused when it is hidden or disabled)
//   combo                        read a combo box's items and selection, and the width of its
//                                open list beside what that list must hold
//   select --index N | --item TEXT
//                                pick a combo box item as a user would (sends CBN_SELCHANGE)
//   set-text --value TEXT        set a control's text
//   messagebox [--press TEXT|ID] wait for a dialog box (class #32770), read it, press a button
//   close                        post WM_CLOSE to the window
//   focus                        the control that has the keyboard focus in the window's thread
//   keys --keys K1,K2,... [--via post|input]
//                                press keys: Tab, Shift+Tab, Space, Enter, Esc, Alt+F4, Up, Down,
//                                Left, Right, or a single character
//   capture --out PATH [--client] save the window (or its client area) as a 24-bit BMP
//   hover                        move the mouse pointer onto the middle of a control
//   post --msg N [--wparam N] [--lparam N]
//                                post a message to the window (numbers may be 0x hex)
//   send --msg N [--wparam N] [--lparam N]
//                                send a message to the window, wait for its answer and print it
//   send-struct --msg N [--wparam N] --rect LEFT,TOP,WIDTH,HEIGHT | --size CX,CY
//                                send a message whose lParam points to a RECT or SIZE placed in
//                                the window's process; prints the result and the structure after
//
//   serve                        run commands read from standard input (see Serve below)
//
// Exit code: 0 done, 1 not found / timed out / refused (an "error" line says why), 2 bad usage.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json_out.h"

namespace {

// ---- arguments ----

class Args {
 public:
  // `args` are the options after the command name.
  explicit Args(const std::vector<std::wstring>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
      std::wstring a = args[i];
      if (a.rfind(L"--", 0) != 0) {
        bad_ = L"unexpected argument " + a;
        return;
      }
      a = a.substr(2);
      if (kFlags.count(a))
        values_[a] = L"";
      else if (i + 1 < args.size())
        values_[a] = args[++i];
      else
        bad_ = L"missing value for --" + a;
    }
  }
  const std::wstring& Bad() const { return bad_; }
  bool Has(const std::wstring& k) const { return values_.count(k) != 0; }
  std::wstring Get(const std::wstring& k, const std::wstring& def = L"") const {
    auto it = values_.find(k);
    return it == values_.end() ? def : it->second;
  }
  long long Int(const std::wstring& k, long long def) const {
    auto it = values_.find(k);
    return it == values_.end() ? def : std::wcstoll(it->second.c_str(), nullptr, 0);
  }
  DWORD Timeout() const { return static_cast<DWORD>(Int(L"timeout", 5000)); }

 private:
  static inline const std::map<std::wstring, int> kFlags = {{L"hidden", 1}, {L"client", 1}};
  std::map<std::wstring, std::wstring> values_;
  std::wstring bad_;
};

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

int Fail(const std::string& what, JsonLine line = JsonLine()) {
  line.Add("error", what).Print();
  return 1;
}

// ---- window facts ----

std::wstring WindowText(HWND h) {
  // WM_GETTEXT is marshalled across processes; a hung target must not hang the driver.
  wchar_t buf[4096];
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutW(h, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 2000, &len))
    return {};
  return std::wstring(buf, len);
}

std::wstring ClassOf(HWND h) {
  wchar_t buf[256];
  int n = GetClassNameW(h, buf, 256);
  return std::wstring(buf, n > 0 ? n : 0);
}

std::wstring ExeOf(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!p) return {};
  wchar_t buf[MAX_PATH * 2];
  DWORD size = MAX_PATH * 2;
  std::wstring path = QueryFullProcessImageNameW(p, 0, buf, &size) ? std::wstring(buf, size) : L"";
  CloseHandle(p);
  return path;
}

bool SameText(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

JsonValue RectValue(const RECT& r) {
  return JsonValue::Array({JsonValue(r.left), JsonValue(r.top), JsonValue(r.right - r.left),
                           JsonValue(r.bottom - r.top)});
}

// A control's rectangle in the client coordinates of `to`.
RECT RectIn(HWND ctl, HWND to) {
  RECT r;
  GetWindowRect(ctl, &r);
  MapWindowPoints(nullptr, to, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

JsonLine DescribeWindow(HWND h) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  RECT wr, cr;
  GetWindowRect(h, &wr);
  GetClientRect(h, &cr);
  JsonLine line;
  line.Add("hwnd", reinterpret_cast<unsigned long long>(h))
      .Add("caption", WindowText(h))
      .Add("class", ClassOf(h))
      .Add("pid", pid)
      .Add("exe", ExeOf(h))
      .Add("visible", IsWindowVisible(h) != 0)
      .Add("enabled", IsWindowEnabled(h) != 0)
      .Add("rect", RectValue(wr))
      .Add("client", JsonValue::Array({JsonValue(cr.right), JsonValue(cr.bottom)}))
      .Add("style", static_cast<unsigned long>(GetWindowLongW(h, GWL_STYLE)));
  HWND owner = GetWindow(h, GW_OWNER);
  line.Add("owner", reinterpret_cast<unsigned long long>(owner));
  return line;
}

// The text of the static control right before `c` in window order, as screen readers name an
// edit or a list that has no text of its own; empty when the window before it is no static.
std::wstring StaticBefore(HWND c) {
  HWND prev = GetWindow(c, GW_HWNDPREV);
  return prev && SameText(ClassOf(prev), L"Static") ? WindowText(prev) : std::wstring();
}

JsonLine DescribeControl(HWND top, HWND c) {
  HWND parent = GetParent(c);
  JsonLine line;
  line.Add("hwnd", reinterpret_cast<unsigned long long>(c))
      .Add("id", GetDlgCtrlID(c))
      .Add("class", ClassOf(c))
      .Add("text", WindowText(c))
      .Add("visible", IsWindowVisible(c) != 0)
      .Add("enabled", IsWindowEnabled(c) != 0)
      .Add("style", static_cast<unsigned long>(GetWindowLongW(c, GWL_STYLE)))
      .Add("rect", RectValue(RectIn(c, top)))
      .Add("parent", reinterpret_cast<unsigned long long>(parent))
      .Add("parent_id", parent == top ? 0 : GetDlgCtrlID(parent))
      .Add("prect", RectValue(RectIn(c, parent)))
      .Add("static_before", StaticBefore(c));
  if (SameText(ClassOf(c), L"Edit")) {
    // What part of a single-line text shows: its first visible character, and where its last
    // one lies in the client area (beyond the width: cut off).
    DWORD_PTR first = 0, length = 0, at = 0;
    SendMessageTimeoutW(c, EM_GETFIRSTVISIBLELINE, 0, 0, SMTO_ABORTIFHUNG, 2000, &first);
    SendMessageTimeoutW(c, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length);
    SendMessageTimeoutW(c, EM_POSFROMCHAR, length > 0 ? length - 1 : 0, 0, SMTO_ABORTIFHUNG, 2000, &at);
    RECT cr;
    GetClientRect(c, &cr);
    line.Add("first_visible", static_cast<unsigned long long>(first))
        .Add("last_char_x", static_cast<long long>(static_cast<short>(LOWORD(at))))
        .Add("client_width", static_cast<long long>(cr.right));
  }
  return line;
}

// ---- finding windows and controls ----

struct WindowFilter {
  explicit WindowFilter(const Args& a) : args(a) {}
  const Args& args;
  std::wstring defaultClass;  // used when --class is not given

  bool Matches(HWND h) const {
    if (args.Has(L"hwnd") && reinterpret_cast<HWND>(args.Int(L"hwnd", 0)) != h) return false;
    if (!args.Has(L"hidden") && !IsWindowVisible(h)) return false;
    std::wstring cls = args.Get(L"class", defaultClass);
    if (!cls.empty() && !SameText(ClassOf(h), cls)) return false;
    if (args.Has(L"caption") && WindowText(h) != args.Get(L"caption")) return false;
    if (args.Has(L"caption-contains") && WindowText(h).find(args.Get(L"caption-contains")) == std::wstring::npos)
      return false;
    if (args.Has(L"exe")) {
      std::wstring want = args.Get(L"exe"), path = ExeOf(h);
      if (want.find(L'\\') == std::wstring::npos) path = path.substr(path.find_last_of(L'\\') + 1);
      if (!SameText(path, want)) return false;
    }
    return true;
  }

  std::vector<HWND> FindAll() const {
    std::vector<HWND> all, found;
    EnumWindows([](HWND h, LPARAM p) {
      reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
      return TRUE;
    }, reinterpret_cast<LPARAM>(&all));
    for (HWND h : all)
      if (Matches(h)) found.push_back(h);
    return found;
  }
};

// Polls until `probe` gives a result or the timeout runs out.
template <class T>
std::optional<T> WaitFor(DWORD timeoutMs, const std::function<std::optional<T>()>& probe) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    if (auto r = probe()) return r;
    if (GetTickCount64() >= end) return std::nullopt;
    Sleep(20);
  }
}

std::optional<HWND> WaitWindow(const WindowFilter& f, DWORD timeoutMs) {
  return WaitFor<HWND>(timeoutMs, [&]() -> std::optional<HWND> {
    auto all = f.FindAll();
    if (all.empty()) return std::nullopt;
    return all.front();
  });
}

std::vector<HWND> Descendants(HWND top) {
  std::vector<HWND> all;
  EnumChildWindows(top, [](HWND h, LPARAM p) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&all));
  return all;
}

std::optional<HWND> FindControl(HWND top, const Args& a) {
  long long nth = a.Int(L"nth", 0);
  for (HWND c : Descendants(top)) {
    if (a.Has(L"id") && GetDlgCtrlID(c) != a.Int(L"id", 0)) continue;
    if (a.Has(L"ctl-class") && !SameText(ClassOf(c), a.Get(L"ctl-class"))) continue;
    if (a.Has(L"text") && WindowText(c) != a.Get(L"text")) continue;
    if (nth-- == 0) return c;
  }
  return std::nullopt;
}

// The window and (when control filters are given) the control a command works on.
struct Target {
  HWND top = nullptr;
  HWND ctl = nullptr;
};

std::optional<Target> ResolveTarget(const Args& a, bool needControl, std::string& error) {
  WindowFilter f(a);
  auto top = WaitWindow(f, a.Timeout());
  if (!top) {
    error = "window not found";
    return std::nullopt;
  }
  Target t{*top, nullptr};
  if (!needControl) return t;
  auto ctl = WaitFor<HWND>(a.Timeout(), [&] { return FindControl(*top, a); });
  if (!ctl) {
    error = "control not found";
    return std::nullopt;
  }
  t.ctl = *ctl;
  return t;
}

// ---- commands ----

int CmdWindows(const Args& a) {
  for (HWND h : WindowFilter(a).FindAll()) DescribeWindow(h).Print();
  return 0;
}

int CmdWait(const Args& a) {
  auto h = WaitWindow(WindowFilter(a), a.Timeout());
  if (!h) return Fail("window not found");
  DescribeWindow(*h).Print();
  return 0;
}

int CmdWaitGone(const Args& a) {
  WindowFilter f(a);
  auto gone = WaitFor<bool>(a.Timeout(), [&]() -> std::optional<bool> {
    if (f.FindAll().empty()) return true;
    return std::nullopt;
  });
  if (!gone) return Fail("window still there");
  JsonLine().Add("gone", true).Print();
  return 0;
}

int CmdWatch(const Args& a) {
  WindowFilter f(a);
  std::wstring stopFile = a.Get(L"stop-file");
  JsonLine().Add("watching", true).Print();
  auto seen = WaitFor<HWND>(static_cast<DWORD>(a.Int(L"duration", 5000)), [&]() -> std::optional<HWND> {
    auto all = f.FindAll();
    if (!all.empty()) return all.front();
    if (!stopFile.empty() && GetFileAttributesW(stopFile.c_str()) != INVALID_FILE_ATTRIBUTES)
      return static_cast<HWND>(nullptr);
    return std::nullopt;
  });
  if (seen && *seen) {
    JsonLine line = DescribeWindow(*seen);
    line.Add("seen", true).Print();
  } else {
    JsonLine().Add("seen", false).Print();
  }
  return 0;
}

int CmdControls(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, false, error);
  if (!t) return Fail(error);
  for (HWND c : Descendants(t->top)) DescribeControl(t->top, c).Print();
  return 0;
}

int CmdText(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, true, error);
  if (!t) return Fail(error);
  DescribeControl(t->top, t->ctl).Print();
  return 0;
}

// A user cannot press what is hidden or greyed out, so neither can the driver.
bool Usable(HWND c, std::string& error) {
  if (!IsWindowVisible(c)) error = "control is hidden";
  else if (!IsWindowEnabled(c)) error = "control is disabled";
  return error.empty();
}

int CmdClick(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, true, error);
  if (!t) return Fail(error);
  if (!Usable(t->ctl, error)) return Fail(error, DescribeControl(t->top, t->ctl));
  // Posted, so a modal box opened by the click does not block the driver.
  PostMessageW(t->ctl, BM_CLICK, 0, 0);
  JsonLine().Add("clicked", reinterpret_cast<unsigned long long>(t->ctl)).Print();
  return 0;
}

bool ComboItems(HWND c, std::vector<std::wstring>& items, long long& sel) {
  DWORD_PTR count = 0, cur = 0;
  if (!SendMessageTimeoutW(c, CB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count)) return false;
  const LONG_PTR n = static_cast<LONG_PTR>(count);  // CB_ERR (-1) reads as no items
  for (LONG_PTR i = 0; i < n; ++i) {
    DWORD_PTR len = 0, got = 0;
    SendMessageTimeoutW(c, CB_GETLBTEXTLEN, i, 0, SMTO_ABORTIFHUNG, 2000, &len);
    std::vector<wchar_t> buf(static_cast<LONG_PTR>(len) > 0 ? len + 1 : 1, L'\0');
    SendMessageTimeoutW(c, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf.data()), SMTO_ABORTIFHUNG, 2000, &got);
    items.emplace_back(buf.data(), static_cast<LONG_PTR>(got) > 0 ? std::min<size_t>(got, buf.size() - 1) : 0);
  }
  SendMessageTimeoutW(c, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &cur);
  sel = static_cast<LONG_PTR>(cur);
  return true;
}

JsonLine DescribeCombo(HWND c) {
  std::vector<std::wstring> items;
  long long sel = -1;
  ComboItems(c, items, sel);
  std::vector<JsonValue> values(items.begin(), items.end());
  // The open list's width, and what it must hold: the width of each item in the system's
  // message font (the window's font at 96 pixels per inch), a scroll bar, the monitor's work area.
  DWORD_PTR dropped = 0;
  SendMessageTimeoutW(c, CB_GETDROPPEDWIDTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &dropped);
  std::vector<JsonValue> widths;
  NONCLIENTMETRICSW ncm = {};
  ncm.cbSize = sizeof ncm;
  HDC dc = GetDC(nullptr);
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0)) {
    HFONT font = CreateFontIndirectW(&ncm.lfMessageFont);
    HGDIOBJ old = SelectObject(dc, font);
    for (const std::wstring& item : items) {
      SIZE size = {0, 0};
      GetTextExtentPoint32W(dc, item.c_str(), static_cast<int>(item.size()), &size);
      widths.emplace_back(static_cast<long long>(size.cx));
    }
    SelectObject(dc, old);
    DeleteObject(font);
  }
  ReleaseDC(nullptr, dc);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(c, MONITOR_DEFAULTTONEAREST), &monitor);
  RECT box;
  GetWindowRect(c, &box);
  JsonLine line;
  line.Add("hwnd", reinterpret_cast<unsigned long long>(c))
      .Add("items", JsonValue::Array(values))
      .Add("selected", sel)
      .Add("text", WindowText(c))
      .Add("width", static_cast<long long>(box.right - box.left))
      .Add("dropped_width", static_cast<long long>(dropped))
      .Add("item_widths", JsonValue::Array(widths))
      .Add("scroll_bar", static_cast<long long>(GetSystemMetrics(SM_CXVSCROLL)))
      .Add("work_width", static_cast<long long>(monitor.rcWork.right - monitor.rcWork.left));
  return line;
}

int CmdCombo(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, true, error);
  if (!t) return Fail(error);
  DescribeCombo(t->ctl).Print();
  return 0;
}

int CmdSelect(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, true, error);
  if (!t) return Fail(error);
  if (!Usable(t->ctl, error)) return Fail(error);
  std::vector<std::wstring> items;
  long long sel = -1, index = a.Int(L"index", -1);
  ComboItems(t->ctl, items, sel);
  if (a.Has(L"item")) {
    index = -1;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == a.Get(L"item")) index = static_cast<long long>(i);
  }
  if (index < 0 || index >= static_cast<long long>(items.size())) return Fail("no such item", DescribeCombo(t->ctl));
  DWORD_PTR r = 0;
  SendMessageTimeoutW(t->ctl, CB_SETCURSEL, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG, 2000, &r);
  // A user's pick also tells the parent; CB_SETCURSEL alone does not.
  PostMessageW(GetParent(t->ctl), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(t->ctl), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(t->ctl));
  DescribeCombo(t->ctl).Print();
  return 0;
}

int CmdSetText(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, true, error);
  if (!t) return Fail(error);
  if (!Usable(t->ctl, error)) return Fail(error);
  std::wstring value = a.Get(L"value");
  DWORD_PTR r = 0;
  if (!SendMessageTimeoutW(t->ctl, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()), SMTO_ABORTIFHUNG,
                           a.Timeout(), &r))
    return Fail("WM_SETTEXT timed out");
  DescribeControl(t->top, t->ctl).Print();
  return 0;
}

int CmdMessageBox(const Args& a) {
  WindowFilter f(a);
  f.defaultClass = L"#32770";
  auto box = WaitWindow(f, a.Timeout());
  if (!box) return Fail("dialog not found");
  std::wstring text;
  std::vector<JsonValue> buttons;
  HWND press = nullptr;
  std::wstring want = a.Get(L"press");
  for (HWND c : Descendants(*box)) {
    std::wstring cls = ClassOf(c), t = WindowText(c);
    int id = GetDlgCtrlID(c);
    if (SameText(cls, L"Static") && !t.empty() && (text.empty() || id == 0xFFFF)) text = t;
    if (SameText(cls, L"Button") && IsWindowVisible(c)) {
      buttons.push_back(JsonLine().Add("text", t).Add("id", id).Value());
      std::wstring plain;
      for (wchar_t ch : t)
        if (ch != L'&') plain += ch;
      if (a.Has(L"press") && (SameText(plain, want) || SameText(t, want) || std::to_wstring(id) == want))
        press = c;
    }
  }
  JsonLine line = DescribeWindow(*box);
  line.Add("text", text).Add("buttons", JsonValue::Array(buttons));
  if (a.Has(L"press") && !press) return Fail("no such button", line);
  line.Print();
  if (press)
    PostMessageW(*box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(press), BN_CLICKED), reinterpret_cast<LPARAM>(press));
  return 0;
}

int CmdClose(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, false, error);
  if (!t) return Fail(error);
  PostMessageW(t->top, WM_CLOSE, 0, 0);
  JsonLine().Add("closed", reinterpret_cast<unsigned long long>(t->top)).Print();
  return 0;
}

HWND FocusOf(HWND top) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  DWORD tid = GetWindowThreadProcessId(top, nullptr);
  return GetGUIThreadInfo(tid, &info) ? info.hwndFocus : nullptr;
}

int CmdFocus(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, false, error);
  if (!t) return Fail(error);
  HWND f = FocusOf(t->top);
  if (!f) return Fail("no focus");
  DescribeControl(t->top, f).Print();
  return 0;
}

struct Key {
  WORD vk = 0;
  bool shift = false, alt = false;
};

std::optional<Key> ParseKey(std::wstring name) {
  Key k;
  for (;;) {
    if (name.rfind(L"Shift+", 0) == 0) k.shift = true, name = name.substr(6);
    else if (name.rfind(L"Alt+", 0) == 0) k.alt = true, name = name.substr(4);
    else break;
  }
  static const std::map<std::wstring, WORD> named = {
      {L"Tab", VK_TAB}, {L"Space", VK_SPACE}, {L"Enter", VK_RETURN}, {L"Esc", VK_ESCAPE},
      {L"Up", VK_UP}, {L"Down", VK_DOWN}, {L"Left", VK_LEFT}, {L"Right", VK_RIGHT},
      {L"F4", VK_F4}, {L"Home", VK_HOME}, {L"End", VK_END}};
  if (auto it = named.find(name); it != named.end()) {
    k.vk = it->second;
    return k;
  }
  if (name.size() == 1) {
    SHORT v = VkKeyScanW(name[0]);
    if (v == -1) return std::nullopt;
    k.vk = LOBYTE(v);
    k.shift = k.shift || (HIBYTE(v) & 1);
    return k;
  }
  return std::nullopt;
}

void SendByInput(const Key& k) {
  std::vector<INPUT> in;
  auto add = [&](WORD vk, bool up) {
    INPUT i = {};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = vk;
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  };
  if (k.alt) add(VK_MENU, false);
  if (k.shift) add(VK_SHIFT, false);
  add(k.vk, false);
  add(k.vk, true);
  if (k.shift) add(VK_SHIFT, true);
  if (k.alt) add(VK_MENU, true);
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
}

void SendByPost(HWND top, const Key& k) {
  HWND to = FocusOf(top);
  if (!to) to = top;
  const UINT scan = MapVirtualKeyW(k.vk, MAPVK_VK_TO_VSC);
  const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16) | (k.alt ? (1 << 29) : 0);
  const LPARAM up = down | (1u << 30) | (1u << 31);
  if (k.alt) {
    // Alt+key is a system key; the window's default handling turns Alt+F4 into SC_CLOSE.
    PostMessageW(to, WM_SYSKEYDOWN, k.vk, down);
    PostMessageW(to, WM_SYSKEYUP, k.vk, up);
    return;
  }
  PostMessageW(to, WM_KEYDOWN, k.vk, down);
  PostMessageW(to, WM_KEYUP, k.vk, up);
}

int CmdKeys(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, false, error);
  if (!t) return Fail(error);
  std::vector<Key> keys;
  std::wstring list = a.Get(L"keys") + L",";
  for (size_t start = 0, comma; (comma = list.find(L',', start)) != std::wstring::npos; start = comma + 1) {
    std::wstring name = list.substr(start, comma - start);
    if (name.empty() && comma + 1 < list.size() && list[comma + 1] == L',') name = L",";
    if (name.empty()) continue;
    auto k = ParseKey(name);
    if (!k) return Fail("unknown key " + JsonValue::ToUtf8(name));
    keys.push_back(*k);
  }
  bool viaInput = a.Get(L"via", L"input") == L"input";
  if (viaInput) SetForegroundWindow(t->top);
  for (const Key& k : keys) {
    if (viaInput) SendByInput(k);
    else SendByPost(t->top, k);
    Sleep(30);
  }
  JsonLine().Add("keys", static_cast<unsigned long long>(keys.size())).Print();
  return 0;
}

bool WriteBmp(const std::wstring& path, HDC src, int x, int y, int w, int h) {
  HDC mem = CreateCompatibleDC(src);
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;  // bottom-up, as a BMP file stores it
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(src, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bmp && bits) {
    HGDIOBJ old = SelectObject(mem, bmp);
    ok = BitBlt(mem, 0, 0, w, h, src, x, y, SRCCOPY) != 0;
    GdiFlush();
    SelectObject(mem, old);
    const DWORD stride = ((static_cast<DWORD>(w) * 3 + 3) & ~3u), size = stride * static_cast<DWORD>(h);
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
    fh.bfSize = fh.bfOffBits + size;
    FILE* f = _wfopen(path.c_str(), L"wb");
    ok = ok && f && fwrite(&fh, sizeof fh, 1, f) == 1 && fwrite(&bi.bmiHeader, sizeof bi.bmiHeader, 1, f) == 1 &&
         fwrite(bits, size, 1, f) == 1;
    if (f) ok = (fclose(f) == 0) && ok;
  }
  if (bmp) DeleteObject(bmp);
  DeleteDC(mem);
  return ok;
}

int CmdCapture(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, false, error);
  if (!t) return Fail(error);
  if (!a.Has(L"out")) return Fail("--out is required");
  // Read back from the screen: what the user sees, children and all.
  RECT r;
  if (a.Has(L"client")) {
    GetClientRect(t->top, &r);
    MapWindowPoints(t->top, nullptr, reinterpret_cast<POINT*>(&r), 2);
  } else {
    GetWindowRect(t->top, &r);
  }
  HDC screen = GetDC(nullptr);
  bool ok = WriteBmp(a.Get(L"out"), screen, r.left, r.top, r.right - r.left, r.bottom - r.top);
  ReleaseDC(nullptr, screen);
  if (!ok) return Fail("capture failed");
  JsonLine().Add("captured", a.Get(L"out")).Add("rect", RectValue(r)).Print();
  return 0;
}

int CmdHover(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, true, error);
  if (!t) return Fail(error);
  RECT r;
  GetWindowRect(t->ctl, &r);
  const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
  // Moving in two steps makes the window see the pointer move, whatever was there before.
  SetCursorPos(x - 2, y - 2);
  Sleep(50);
  if (!SetCursorPos(x, y)) return Fail("cannot move the pointer");
  JsonLine().Add("hovered", reinterpret_cast<unsigned long long>(t->ctl))
      .Add("at", JsonValue::Array({JsonValue(x), JsonValue(y)})).Print();
  return 0;
}

int CmdPost(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, false, error);
  if (!t) return Fail(error);
  if (!a.Has(L"msg")) return Fail("--msg is required");
  const UINT msg = static_cast<UINT>(a.Int(L"msg", 0));
  if (!PostMessageW(t->top, msg, static_cast<WPARAM>(a.Int(L"wparam", 0)), static_cast<LPARAM>(a.Int(L"lparam", 0))))
    return Fail("cannot post");
  JsonLine().Add("posted", reinterpret_cast<unsigned long long>(t->top)).Add("msg", static_cast<unsigned long>(msg)).Print();
  return 0;
}

// Sends a message as the system sends WM_QUERYENDSESSION and WM_ENDSESSION: it waits for the
// answer (at most --timeout) and prints it.
int CmdSend(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, false, error);
  if (!t) return Fail(error);
  if (!a.Has(L"msg")) return Fail("--msg is required");
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(t->top, static_cast<UINT>(a.Int(L"msg", 0)), static_cast<WPARAM>(a.Int(L"wparam", 0)),
                           static_cast<LPARAM>(a.Int(L"lparam", 0)), SMTO_ABORTIFHUNG, a.Timeout(), &result))
    return Fail("the message was not answered");
  JsonLine().Add("result", static_cast<long long>(result)).Print();
  return 0;
}

// Four whole numbers from "a,b,c,d" (or two from "a,b").
std::vector<long> Numbers(const std::wstring& text) {
  std::vector<long> v;
  const wchar_t* p = text.c_str();
  for (wchar_t* end = nullptr;; p = end + 1) {
    v.push_back(std::wcstol(p, &end, 0));
    if (*end != L',') break;
  }
  return v;
}

// Sends a message whose lParam points to a RECT (--rect LEFT,TOP,WIDTH,HEIGHT) or a SIZE
// (--size CX,CY), as the system sends WM_DPICHANGED and WM_GETDPISCALEDSIZE. The structure is
// placed in the window's own process, where its window procedure reads and may change it; the
// result and the structure as it is afterwards are printed.
int CmdSendStruct(const Args& a) {
  std::string error;
  auto t = ResolveTarget(a, false, error);
  if (!t) return Fail(error);
  const bool isRect = a.Has(L"rect");
  std::vector<long> n = Numbers(a.Get(isRect ? L"rect" : L"size"));
  if (!a.Has(L"msg") || n.size() != (isRect ? 4u : 2u)) return Fail("--msg and --rect L,T,W,H or --size CX,CY are required");
  RECT rect = {};
  SIZE size = {};
  if (isRect) rect = {n[0], n[1], n[0] + n[2], n[1] + n[3]};
  else size = {n[0], n[1]};
  void* local = isRect ? static_cast<void*>(&rect) : static_cast<void*>(&size);
  const SIZE_T bytes = isRect ? sizeof rect : sizeof size;
  DWORD pid = 0;
  GetWindowThreadProcessId(t->top, &pid);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return Fail("cannot open the window's process");
  void* remote = VirtualAllocEx(process, nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  DWORD_PTR result = 0;
  bool sent = false;
  if (remote && WriteProcessMemory(process, remote, local, bytes, nullptr)) {
    sent = SendMessageTimeoutW(t->top, static_cast<UINT>(a.Int(L"msg", 0)), static_cast<WPARAM>(a.Int(L"wparam", 0)),
                               reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, a.Timeout(), &result) != 0;
    if (sent) ReadProcessMemory(process, remote, local, bytes, nullptr);
  }
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  if (!sent) return Fail("the message was not answered");
  JsonLine line;
  line.Add("result", static_cast<long long>(result));
  if (isRect) line.Add("rect", RectValue(rect));
  else line.Add("size", JsonValue::Array({JsonValue(size.cx), JsonValue(size.cy)}));
  line.Print();
  return 0;
}

const std::map<std::wstring, std::function<int(const Args&)>>& Commands() {
  static const std::map<std::wstring, std::function<int(const Args&)>> table = {
      {L"windows", CmdWindows}, {L"wait", CmdWait},       {L"wait-gone", CmdWaitGone},
      {L"watch", CmdWatch},     {L"controls", CmdControls}, {L"text", CmdText},
      {L"click", CmdClick},     {L"combo", CmdCombo},     {L"select", CmdSelect},
      {L"set-text", CmdSetText}, {L"messagebox", CmdMessageBox}, {L"close", CmdClose},
      {L"focus", CmdFocus},     {L"keys", CmdKeys},       {L"capture", CmdCapture},
      {L"hover", CmdHover},     {L"post", CmdPost},       {L"send", CmdSend},
      {L"send-struct", CmdSendStruct}};
  return table;
}

// Runs one command line (command name first); 2 for bad usage.
int RunCommand(const std::vector<std::wstring>& words) {
  if (words.empty() || !Commands().count(words[0])) {
    JsonLine().Add("error", "unknown command").Print();
    return 2;
  }
  Args args(std::vector<std::wstring>(words.begin() + 1, words.end()));
  if (!args.Bad().empty()) {
    JsonLine().Add("error", args.Bad()).Print();
    return 2;
  }
  return Commands().at(words[0])(args);
}

// serve: runs commands read from standard input, one per line, its words separated by the
// character 0x1F (UTF-8), and ends each command's output with {"done":<exit code>}. Saves a
// process start per command.
int Serve() {
  _setmode(_fileno(stdin), _O_BINARY);
  std::string line;
  for (int c; (c = std::getchar()) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::wstring> words;
    size_t start = 0;
    for (size_t sep; (sep = line.find('\x1f', start)) != std::string::npos; start = sep + 1)
      words.push_back(Wide(line.substr(start, sep - start)));
    words.push_back(Wide(line.substr(start)));
    line.clear();
    int rc = RunCommand(words);
    JsonLine().Add("done", rc).Print();
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> words(argv + 1, argv + argc);
  if (words.size() == 1 && words[0] == L"serve") return Serve();
  if (words.empty() || !Commands().count(words[0])) {
    std::fputs("usage: uidriver <command> [--option value]... | uidriver serve (see the head of uidriver.cpp)\n",
               stderr);
    return 2;
  }
  return RunCommand(words);
}
