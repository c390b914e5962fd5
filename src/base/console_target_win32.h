// Where the console line goes, and the Windows calls that decide it, behind a seam for the tests.
//
// vantrelo.exe is a GUI program: it is attached to no console. Since Windows 8 a console handle
// is usable only in a process attached to a console, so a console handle that vantrelo.exe is
// handed (typed directly in a console) is a character device whose console mode cannot be read:
// the line then goes to the parent's console, attached to for it. Wine's console handles work in
// any process, so only the seam shows that path.
#pragma once

#include <windows.h>

namespace vantrelo {

class TConsoleSystem {
 public:
  virtual ~TConsoleSystem() = default;
  virtual HANDLE StandardOutput() = 0;
  virtual bool HasConsoleMode(HANDLE h) = 0;  // GetConsoleMode succeeds: a console we can use
  virtual bool IsCharacterDevice(HANDLE h) = 0;
  virtual bool IsNullDevice(HANDLE h) = 0;
  virtual bool AttachToParentConsole() = 0;
  virtual HANDLE OpenConsoleOutput() = 0;  // CONOUT$ of the console attached to; invalid on failure
  virtual void CatchConsoleStops() = 0;    // the console's stops (console_stop_win32), once attached
};

TConsoleSystem& WindowsConsole();

struct TConsoleTarget {
  HANDLE handle = nullptr;  // null: the line goes nowhere
  bool characters = false;  // WriteConsoleW; else WriteFile with the UTF-8 bytes
};

// Standard output when it is a console we can use (characters), a file or a pipe (bytes). A
// character device whose console mode cannot be read, other than the NUL device, and a missing
// standard output send the line to the parent's console, attached to (and its stops caught).
// When that fails, a missing standard output takes nothing, and a handle given takes the bytes
// as before: an unusable console handle refuses them, so the line stays unseen.
TConsoleTarget FindConsoleTarget(TConsoleSystem& system);

}  // namespace vantrelo
