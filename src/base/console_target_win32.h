// Where the console line goes, and the Windows calls that decide it, behind a seam for the tests.
//
// vantrelo.exe is a GUI program: it is attached to no console. Since Windows 8 a console handle
// is usable only in a process attached to a console, so a console handle that vantrelo.exe is
// handed (typed directly in a console) is a handle of the console device whose console mode cannot
// be read: the line then goes to the parent's console, attached to for it. Any other device (NUL,
// COM1, LPT1) gets the line as it would a file. Wine's console handles work in any process, so only
// the seam shows that path.
#pragma once

#include <windows.h>

namespace vantrelo {

class TConsoleSystem {
 public:
  virtual ~TConsoleSystem() = default;
  virtual HANDLE StandardOutput() = 0;
  virtual bool HasConsoleMode(HANDLE h) = 0;  // GetConsoleMode succeeds: a console we can use
  // The device behind the handle (FILE_FS_DEVICE_INFORMATION::DeviceType); 0 when it cannot be told.
  virtual unsigned long DeviceType(HANDLE h) = 0;
  virtual bool AttachToParentConsole() = 0;
  virtual HANDLE OpenConsoleOutput() = 0;  // CONOUT$ of the console attached to; invalid on failure
  // The console's stops, once attached: that console is not ours (console_stop_win32).
  virtual void CatchAttachedConsoleStops() = 0;
};

TConsoleSystem& WindowsConsole();

struct TConsoleTarget {
  HANDLE handle = nullptr;  // null: the line goes nowhere
  bool characters = false;  // WriteConsoleW; else WriteFile with the UTF-8 bytes
};

// The console device (FILE_DEVICE_CONSOLE), and the null device (NUL).
inline constexpr unsigned long kConsoleDevice = 0x50;
inline constexpr unsigned long kNullDevice = 0x15;

// Standard output when it is a console we can use (characters), a file, a pipe or another device
// (bytes). A handle of the console device whose console mode cannot be read, and a missing
// standard output, send the line to the parent's console, attached to (and its stops caught).
// When that fails, a missing standard output takes nothing, and a handle given takes the bytes
// as before: an unusable console handle refuses them, so the line stays unseen.
TConsoleTarget FindConsoleTarget(TConsoleSystem& system);

}  // namespace vantrelo
