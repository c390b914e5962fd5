#include "base/console_target_win32.h"

#include "base/console_stop_win32.h"
#include "base/handles_win32.h"
#include "base/system_functions_win32.h"

namespace vantrelo {

namespace {

// NtQueryVolumeInformationFile with FileFsDeviceInformation tells the device behind a handle: the
// one documented way to tell the NUL device from a console handle, both character devices
// whose console mode cannot be read.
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
    const auto query = Ntdll().NtQueryVolumeInformationFile;
    IO_STATUS_BLOCK io = {};
    FILE_FS_DEVICE_INFORMATION device = {};
    return query && query(h, &io, &device, sizeof device, FileFsDeviceInformation) >= 0 &&
           device.DeviceType == kFileDeviceNull;
  }
  bool AttachToParentConsole() override { return AttachConsole(ATTACH_PARENT_PROCESS) != FALSE; }
  HANDLE OpenConsoleOutput() override {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }
  void CatchConsoleStops() override { vantrelo::CatchConsoleStops(); }
};

// The parent's console, attached to; null when there is none to attach to.
HANDLE ParentConsole(TConsoleSystem& system) {
  if (!system.AttachToParentConsole()) return nullptr;
  system.CatchConsoleStops();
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
  if (system.IsCharacterDevice(out) && !system.IsNullDevice(out)) {
    if (HANDLE parent = ParentConsole(system)) return {parent, true};
  }
  return {out, false};
}

}  // namespace vantrelo
