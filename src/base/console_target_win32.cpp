#include "base/console_target_win32.h"

#include "base/handles_win32.h"

#include <mutex>
#include <utility>

#include "base/console.h"

namespace vantrelo {

namespace {


// NtQueryVolumeInformationFile with FileFsDeviceInformation tells the device behind a handle: the
// one documented way to tell the NUL device from a console handle, both character devices
// whose console mode cannot be read. Looked up in ntdll (always loaded), not imported.
struct TDeviceInformation {
  ULONG DeviceType;
  ULONG Characteristics;
};
struct TIoStatus {
  union {
    LONG Status;
    PVOID Pointer;
  };
  ULONG_PTR Information;
};
using TQueryVolumeInformationFile = LONG(NTAPI*)(HANDLE, TIoStatus*, PVOID, ULONG, int);
constexpr int kFileFsDeviceInformation = 4;
constexpr ULONG kFileDeviceNull = 0x15;

class TWindowsConsole : public TConsoleSystem {
 public:
  HANDLE StandardOutput() override { return GetStdHandle(STD_OUTPUT_HANDLE); }
  bool HasConsoleMode(HANDLE h) override {
    DWORD mode = 0;
    return GetConsoleMode(h, &mode) != FALSE;
  }
  bool IsCharacterDevice(HANDLE h) override { return GetFileType(h) == FILE_TYPE_CHAR; }
  bool IsNullDevice(HANDLE h) override {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    auto query = ntdll ? reinterpret_cast<TQueryVolumeInformationFile>(
                             reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryVolumeInformationFile")))
                       : nullptr;
    TIoStatus io = {};
    TDeviceInformation device = {};
    return query && query(h, &io, &device, sizeof device, kFileFsDeviceInformation) >= 0 &&
           device.DeviceType == kFileDeviceNull;
  }
  bool AttachToParentConsole() override { return AttachConsole(ATTACH_PARENT_PROCESS) != FALSE; }
  HANDLE OpenConsoleOutput() override {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }
  void CatchConsoleStops() override { SetConsoleCtrlHandler(ConsoleStopHandler, TRUE); }
};

// The parent's console, attached to; null when there is none to attach to.
HANDLE ParentConsole(TConsoleSystem& system) {
  if (!system.AttachToParentConsole()) return nullptr;
  system.CatchConsoleStops();
  HANDLE h = system.OpenConsoleOutput();
  return IsUsable(h) ? h : nullptr;
}

std::mutex g_stopMutex;
std::function<void()> g_stop;

// How long a closing console's process is kept alive to finish a stop; Windows ends it about 5 s
// after the close in any case.
constexpr DWORD kCloseGraceMs = 4000;

}  // namespace

TConsoleSystem& WindowsConsole() {
  static TWindowsConsole system;
  return system;
}

TConsoleTarget FindConsoleTarget(TConsoleSystem& system) {
  HANDLE out = system.StandardOutput();
  if (!IsUsable(out)) {
    HANDLE parent = ParentConsole(system);
    return {parent, parent != nullptr};
  }
  if (system.HasConsoleMode(out)) return {out, true};
  if (system.IsCharacterDevice(out) && !system.IsNullDevice(out)) {
    if (HANDLE parent = ParentConsole(system)) return {parent, true};
  }
  return {out, false};
}

void OnConsoleStop(std::function<void()> stop) {
  std::lock_guard<std::mutex> lock(g_stopMutex);
  g_stop = std::move(stop);
}

BOOL WINAPI ConsoleStopHandler(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  std::function<void()> stop;
  {
    std::lock_guard<std::mutex> lock(g_stopMutex);
    stop = g_stop;
  }
  if (stop) stop();
  // Windows ends a closing console's processes when the handler returns: the process ends by
  // itself within this time once the stop is done, which ends this thread too.
  if (event == CTRL_CLOSE_EVENT) Sleep(kCloseGraceMs);
  return TRUE;
}

}  // namespace vantrelo
