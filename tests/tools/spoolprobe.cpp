// spoolprobe: what the Windows spooler shows a program, and a plain raw job, for the test rig
// (which printers Wine maps from CUPS, which one is the default, whether bytes reach the virtual
// printer unchanged). Output: one JSON object per line.
//
//   spoolprobe.exe list [--restore NAME]... [--no-default]
//   spoolprobe.exe print <printer> <file>
//
// Wine brings its printer list up to date with CUPS when a process loads winspool.drv while no
// other process has it loaded, and then makes the CUPS default queue the Windows default through
// that queue's entry under HKCU\...\Devices. So winspool.drv is loaded only after the registry
// is prepared: --restore writes the Devices entry of a printer back first; --no-default, once
// the list is read, removes the default printer's Devices entry and the Windows default itself,
// which leaves Windows with no default printer in every later process too.
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <string>
#include <vector>

#include "json_out.h"

namespace {

const wchar_t kDevicesKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices";
const wchar_t kWindowsKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows";

struct Spooler {
  decltype(&EnumPrintersW) EnumPrinters = nullptr;
  decltype(&GetDefaultPrinterW) GetDefaultPrinter = nullptr;
  decltype(&OpenPrinterW) OpenPrinter = nullptr;
  decltype(&ClosePrinter) Close = nullptr;
  decltype(&StartDocPrinterW) StartDoc = nullptr;
  decltype(&StartPagePrinter) StartPage = nullptr;
  decltype(&WritePrinter) Write = nullptr;
  decltype(&EndPagePrinter) EndPage = nullptr;
  decltype(&EndDocPrinter) EndDoc = nullptr;

  bool Load() {
    HMODULE m = LoadLibraryW(L"winspool.drv");
    if (!m) return false;
    auto get = [m](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(reinterpret_cast<void*>(GetProcAddress(m, name)));
      return fn != nullptr;
    };
    return get(EnumPrinters, "EnumPrintersW") && get(GetDefaultPrinter, "GetDefaultPrinterW") &&
           get(OpenPrinter, "OpenPrinterW") && get(Close, "ClosePrinter") && get(StartDoc, "StartDocPrinterW") &&
           get(StartPage, "StartPagePrinter") && get(Write, "WritePrinter") && get(EndPage, "EndPagePrinter") &&
           get(EndDoc, "EndDocPrinter");
  }
};

std::wstring DefaultPrinter(const Spooler& s) {
  wchar_t name[512];
  DWORD size = 512;
  return s.GetDefaultPrinter(name, &size) ? name : L"";
}

int List(const std::vector<std::wstring>& restore, bool noDefault) {
  HKEY key;
  if (!restore.empty() && RegCreateKeyExW(HKEY_CURRENT_USER, kDevicesKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                          nullptr) == ERROR_SUCCESS) {
    for (const std::wstring& name : restore) {
      std::wstring data = L"wineps.drv,CUPS:" + name;
      RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                     static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(key);
  }
  Spooler s;
  if (!s.Load()) {
    JsonLine().Add("error", "winspool.drv").Print();
    return 1;
  }
  if (noDefault) {
    std::wstring name = DefaultPrinter(s);
    if (!name.empty() && RegOpenKeyExW(HKEY_CURRENT_USER, kDevicesKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, name.c_str());
      RegCloseKey(key);
    }
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kWindowsKey, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, L"Device");
      RegCloseKey(key);
    }
  }
  DWORD needed = 0, count = 0;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  s.EnumPrinters(flags, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed ? needed : 1);
  if (!s.EnumPrinters(flags, nullptr, 2, buf.data(), needed, &needed, &count)) count = 0;
  auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  for (DWORD i = 0; i < count; ++i) {
    JsonLine()
        .Add("printer", info[i].pPrinterName ? info[i].pPrinterName : L"")
        .Add("port", info[i].pPortName ? info[i].pPortName : L"")
        .Add("driver", info[i].pDriverName ? info[i].pDriverName : L"")
        .Add("attributes", info[i].Attributes)
        .Print();
  }
  std::wstring def = DefaultPrinter(s);
  if (def.empty())
    JsonLine().Add("default", nullptr).Print();
  else
    JsonLine().Add("default", def).Print();
  return 0;
}

int Print(const std::wstring& printer, const std::wstring& file) {
  FILE* f = _wfopen(file.c_str(), L"rb");
  if (!f) {
    JsonLine().Add("error", "cannot open file").Print();
    return 1;
  }
  std::string data;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;) data.append(chunk, n);
  fclose(f);

  Spooler s;
  HANDLE h = nullptr;
  if (!s.Load() || !s.OpenPrinter(const_cast<wchar_t*>(printer.c_str()), &h, nullptr)) {
    JsonLine().Add("error", "OpenPrinterW").Add("code", GetLastError()).Print();
    return 1;
  }
  DOC_INFO_1W doc = {};
  wchar_t raw[] = L"RAW", title[] = L"";
  doc.pDocName = title;
  doc.pDatatype = raw;
  int rc = 1;
  if (s.StartDoc(h, 1, reinterpret_cast<BYTE*>(&doc))) {
    DWORD written = 0;
    BOOL ok = s.StartPage(h) && s.Write(h, data.data(), static_cast<DWORD>(data.size()), &written) && s.EndPage(h);
    ok = s.EndDoc(h) && ok;
    JsonLine().Add("printed", ok ? true : false).Add("written", written).Add("size", data.size()).Print();
    rc = ok ? 0 : 1;
  } else {
    JsonLine().Add("error", "StartDocPrinterW").Add("code", GetLastError()).Print();
  }
  s.Close(h);
  return rc;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == L"list") {
    std::vector<std::wstring> restore;
    bool noDefault = false;
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == L"--no-default") noDefault = true;
      else if (args[i] == L"--restore" && i + 1 < args.size()) restore.push_back(args[++i]);
      else return 2;
    }
    return List(restore, noDefault);
  }
  if (args.size() == 3 && args[0] == L"print") return Print(args[1], args[2]);
  std::fputs("usage: spoolprobe list [--restore NAME]... [--no-default] | spoolprobe print <printer> <file>\n",
             stderr);
  return 2;
}
