// Floor: the main window's work done the plainest way, and closed once it is shown (a moment after
// its first paint, so that an observer polling for it sees it). Like the main window it runs with
// visual styles and per-monitor density (its manifest, floor_window_full.rc), takes the system's
// message font at the window's density, reads vantrelo.ini beside itself once, lists the printers
// (local ones at level 2, all names at level 4), asks for the Windows default printer, and shows
// the same 13 controls at about the same places. The spooler library is loaded at run time from
// the system folder, as the product loads it. What it leaves out is only what the product adds
// of its own: a layout parser, labels grown to their text, fitted drop-down heights and widths.
#include <windows.h>
#include <commctrl.h>
#include <winspool.h>

#include <string>
#include <vector>

namespace {

// Client area and controls in pixels at 96 DPI, as the main window places them (its labels grow to
// their text: these are wide enough for it).
constexpr int kClientWidth = 474, kClientHeight = 374;
constexpr int kComboListItems = 12, kItemHeight = 15;

struct Control {
  const wchar_t* cls;
  const wchar_t* text;
  DWORD style;
  DWORD exStyle;
  int x, y, w, h;
};

enum { kPrinterList = 1, kExtensionsEdit = 10 };  // indexes into kControls

const Control kControls[] = {
    {L"STATIC", L"Printer:", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 18, 24, 100, 15},
    {L"COMBOBOX", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 18, 43, 300, 23 + kComboListItems * kItemHeight},
    {L"BUTTON", L"Set as default", BS_PUSHBUTTON | WS_TABSTOP, 0, 326, 43, 130, 23},
    {L"STATIC", L"Raw File:", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 20, 88, 100, 15},
    {L"EDIT", L"", ES_AUTOHSCROLL | ES_LEFT | WS_TABSTOP | WS_DISABLED, WS_EX_CLIENTEDGE, 18, 107, 384, 23},
    {L"BUTTON", L"...", BS_PUSHBUTTON | WS_TABSTOP, 0, 408, 107, 48, 23},
    {L"BUTTON", L"Always use this printer for this file type (select a file first)",
     BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, 0, 18, 140, 438, 25},
    {L"BUTTON", L"Print", BS_PUSHBUTTON | WS_TABSTOP, 0, 136, 180, 200, 49},
    // The group box and what it holds; its contents sit inside its frame.
    {L"BUTTON", L" File association (double-click to print) ", BS_GROUPBOX, 0, 18, 246, 438, 112},
    {L"STATIC", L"File extensions (comma separated):", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, 30, 265, 300, 15},
    {L"EDIT", L"", ES_AUTOHSCROLL | ES_LEFT | WS_TABSTOP, WS_EX_CLIENTEDGE, 30, 285, 414, 23},
    {L"BUTTON", L"Associate", BS_PUSHBUTTON | WS_TABSTOP, 0, 30, 317, 200, 25},
    {L"BUTTON", L"Remove association", BS_PUSHBUTTON | WS_TABSTOP, 0, 244, 317, 200, 25},
};
// Indexes into kControls of the controls with a hint, and the hints.
const struct {
  int control;
  const wchar_t* text;
} kHints[] = {{2, L"Use this printer whenever no other printer is specified"},
              {11, L"Double-clicking these files will print them with Vantrelo"}};

struct Settings {
  std::wstring defaultPrinter;
  std::wstring extensions;
};

std::wstring FromUtf8(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// vantrelo.ini beside this program, read whole; the [Settings] keys the window shows.
Settings ReadSettings() {
  Settings out;
  wchar_t path[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return out;
  std::wstring file(path, n);
  file.resize(file.find_last_of(L'\\') + 1);
  file += L"vantrelo.ini";
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  LARGE_INTEGER size = {};
  std::string bytes;
  if (GetFileSizeEx(h, &size) && size.QuadPart < (1 << 30)) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
    bytes.resize(got);
  }
  CloseHandle(h);
  std::string section;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      section = line.substr(1, line.find(']') - 1);
    } else if (section == "Settings") {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      if (line.compare(0, eq, "DefaultPrinter") == 0) out.defaultPrinter = FromUtf8(line.substr(eq + 1));
      if (line.compare(0, eq, "AssociatedExtensions") == 0) out.extensions = FromUtf8(line.substr(eq + 1));
    }
  }
  return out;
}

using EnumPrintersFn = decltype(&::EnumPrintersW);
using GetDefaultPrinterFn = decltype(&::GetDefaultPrinterW);

// One spooler enumeration into `out` (PRINTER_INFO_2W and _4W both start with the name).
void Enumerate(EnumPrintersFn enumPrinters, DWORD flags, DWORD level, std::vector<std::wstring>& out) {
  DWORD needed = 0, count = 0;
  enumPrinters(flags, nullptr, level, nullptr, 0, &needed, &count);
  if (needed == 0) return;
  std::vector<unsigned long long> buffer((needed + 7) / 8);
  if (!enumPrinters(flags, nullptr, level, reinterpret_cast<BYTE*>(buffer.data()), needed, &needed, &count)) return;
  for (DWORD i = 0; i < count; ++i) {
    const wchar_t* name = level == 2 ? reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())[i].pPrinterName
                                     : reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data())[i].pPrinterName;
    if (name) out.emplace_back(name);
  }
}

struct Printers {
  std::vector<std::wstring> names;  // level 4 first, then local ones it lacks
  std::wstring windowsDefault;
};

Printers ListPrinters() {
  Printers out;
  HMODULE spooler = LoadLibraryExW(L"winspool.drv", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!spooler) return out;
  auto enumPrinters = reinterpret_cast<EnumPrintersFn>(reinterpret_cast<void*>(GetProcAddress(spooler, "EnumPrintersW")));
  auto getDefault =
      reinterpret_cast<GetDefaultPrinterFn>(reinterpret_cast<void*>(GetProcAddress(spooler, "GetDefaultPrinterW")));
  if (getDefault) {
    DWORD size = 0;
    getDefault(nullptr, &size);
    if (size > 0) {
      std::wstring name(size, L'\0');
      if (getDefault(name.data(), &size)) out.windowsDefault = name.c_str();
    }
  }
  if (enumPrinters) {
    std::vector<std::wstring> local;
    Enumerate(enumPrinters, PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, 4, out.names);
    Enumerate(enumPrinters, PRINTER_ENUM_LOCAL, 2, local);
    for (const std::wstring& l : local) {
      bool listed = false;
      for (const std::wstring& n : out.names) listed = listed || n == l;
      if (!listed) out.names.push_back(l);
    }
  }
  return out;  // the library stays loaded, as the product keeps it
}

int Scale(int v, int dpi) { return MulDiv(v, dpi, 96); }

LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      SetTimer(hwnd, 1, 500, nullptr);
      return 0;
    }
    case WM_TIMER:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE inst, HINSTANCE, PWSTR, int) {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  const Settings settings = ReadSettings();
  const Printers printers = ListPrinters();

  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = WndProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.hIcon = LoadIconW(inst, L"MAINICON");
  wc.hIconSm = static_cast<HICON>(LoadImageW(inst, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), 0));
  wc.lpszClassName = L"FloorWindow";
  if (!RegisterClassExW(&wc)) return 1;
  // Without WS_CLIPCHILDREN: the system's group box leaves its inside to the parent to paint.
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  HWND hwnd = CreateWindowExW(WS_EX_CONTROLPARENT, wc.lpszClassName, L"Corvanti Vantrelo Utility", style, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, inst, nullptr);
  if (!hwnd) return 1;

  // Sized and centred at the density of the monitor it opened on.
  const int dpi = static_cast<int>(GetDpiForWindow(hwnd));
  RECT frame = {0, 0, Scale(kClientWidth, dpi), Scale(kClientHeight, dpi)};
  AdjustWindowRectExForDpi(&frame, style, FALSE, WS_EX_CONTROLPARENT, static_cast<UINT>(dpi));
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTOPRIMARY), &mi);
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  SetWindowPos(hwnd, nullptr, mi.rcMonitor.left + (mi.rcMonitor.right - mi.rcMonitor.left - w) / 2,
               mi.rcMonitor.top + (mi.rcMonitor.bottom - mi.rcMonitor.top - h) / 2, w, h,
               SWP_NOZORDER | SWP_NOACTIVATE);

  NONCLIENTMETRICSW ncm = {};
  ncm.cbSize = sizeof ncm;
  HFONT font = nullptr;
  if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0, static_cast<UINT>(dpi)))
    font = CreateFontIndirectW(&ncm.lfMessageFont);

  HWND controls[sizeof kControls / sizeof kControls[0]] = {};
  for (size_t i = 0; i < sizeof kControls / sizeof kControls[0]; ++i) {
    const Control& c = kControls[i];
    controls[i] = CreateWindowExW(c.exStyle, c.cls, c.text, WS_CHILD | WS_VISIBLE | c.style, Scale(c.x, dpi),
                                  Scale(c.y, dpi), Scale(c.w, dpi), Scale(c.h, dpi), hwnd,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(100 + i)), inst, nullptr);
    if (!controls[i]) return 1;
    if (font) SendMessageW(controls[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  HWND list = controls[kPrinterList];
  for (const std::wstring& name : printers.names)
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  // The stored default, else the Windows default, else the first.
  LRESULT selected = CB_ERR;
  for (const std::wstring* name : {&settings.defaultPrinter, &printers.windowsDefault})
    if (selected == CB_ERR && !name->empty())
      selected = SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name->c_str()));
  SendMessageW(list, CB_SETCURSEL, selected == CB_ERR ? 0 : static_cast<WPARAM>(selected), 0);
  SetWindowTextW(controls[kExtensionsEdit], settings.extensions.empty() ? L"zpl,epl,dpl,ipl" : settings.extensions.c_str());

  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  SetFocus(list);
  // Hints once the window is up, as the main window adds them.
  if (HWND tip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd, nullptr, inst, nullptr)) {
    for (const auto& hint : kHints) {
      TOOLINFOW ti = {};
      ti.cbSize = sizeof ti;
      ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
      ti.hwnd = hwnd;
      ti.uId = reinterpret_cast<UINT_PTR>(controls[hint.control]);
      ti.lpszText = const_cast<wchar_t*>(hint.text);
      SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(hwnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (font) DeleteObject(font);
  return 0;
}
