#include "base/console_target_win32.h"

#include "base/console_stop_win32.h"
#include "base/handles_win32.h"
#include "base/system_functions_win32.h"

namespace vantrelo {

namespace {

class TWindowsConsole : public TConsoleSystem {
 public:
  HANDLE StandardOutput() override { return GetStdHandle(STD_OUTPUT_HANDLE); }
  bool HasConsoleMode(HANDLE h) override {
    DWORD mode = 0;
    return GetConsoleMode(h, &mode) != FALSE;
  }
  // NtQueryVolumeInformationFile with FileFsDeviceInformation tells the device behind a handle:
  // the one documented way to tell a console handle from NUL, COM1 or LPT1, all character
  // devices whose console mode cannot be read.
  unsigned long DeviceType(HANDLE h) override {
    const auto query = Ntdll().NtQueryVolumeInformationFile;
    IO_STATUS_BLOCK io = {};
    FILE_FS_DEVICE_INFORMATION device = {};
    if (!query || query(h, &io, &device, sizeof device, FileFsDeviceInformation) < 0) return 0;
    return device.DeviceType;
  }
  bool AttachToParentConsole() override { return AttachConsole(ATTACH_PARENT_PROCESS) != FALSE; }
  HANDLE OpenConsoleOutput() override {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }
  void CatchAttachedConsoleStops() override {
    ConsoleStops().Attached();
    CatchConsoleStops();
  }
};

// The parent's console, attached to; null when there is none to attach to.
HANDLE ParentConsole(TConsoleSystem& system) {
  if (!system.AttachToParentConsole()) return nullptr;
  system.CatchAttachedConsoleStops();
  HANDLE h = system.OpenConsoleOutput();
  return IsUsable(h) ? h : nullptr;
}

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
  if (system.DeviceType(out) == kConsoleDevice) {
    if (HANDLE parent = ParentConsole(system)) return {parent, true};
  }
  return {out, false};
}

}  // namespace vantrelo
