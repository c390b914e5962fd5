// Where vantrelo.exe's console line goes. Since Windows 8 a console handle is usable only in a
// process attached to a console, and vantrelo.exe (a GUI program) is attached to none: a console
// handle it is given is one of the console device whose console mode cannot be read. Wine's
// console handles work in any process, so that path is shown over the seam.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/console.h"
#include "base/console_target_win32.h"
#include "base/handles_win32.h"

namespace vantrelo {
namespace {

HANDLE Fake(uintptr_t n) { return reinterpret_cast<HANDLE>(n); }
const HANDLE kGiven = Fake(0x100), kConout = Fake(0x200);

struct TFakeConsole : TConsoleSystem {
  HANDLE out = kGiven;
  bool consoleMode = false, attachWorks = false, conoutWorks = true;
  unsigned long device = 0;
  std::vector<std::string> calls;

  HANDLE StandardOutput() override { return out; }
  bool HasConsoleMode(HANDLE) override { return consoleMode; }
  unsigned long DeviceType(HANDLE) override { return device; }
  bool AttachToParentConsole() override {
    calls.push_back("attach");
    return attachWorks;
  }
  HANDLE OpenConsoleOutput() override {
    calls.push_back("CONOUT$");
    return conoutWorks ? kConout : INVALID_HANDLE_VALUE;
  }
  void CatchAttachedConsoleStops() override { calls.push_back("catch stops"); }
};

TEST(ConsoleTarget, AConsoleHandleThatCannotBeUsedLeadsToTheParentsConsole) {
  using Calls = std::vector<std::string>;
  const Calls attached = {"attach", "catch stops", "CONOUT$"};
  struct Case {
    const char* what;
    HANDLE out;
    bool consoleMode;
    unsigned long device;
    bool attachWorks, conoutWorks;
    HANDLE target;
    bool characters;
    Calls calls;
  } const cases[] = {
      // Typed in a console on Windows 8 and later: the console's handle is of no use here.
      {"unusable console handle, attach works", kGiven, false, kConsoleDevice, true, true, kConout, true, attached},
      {"unusable console handle, no console to attach to", kGiven, false, kConsoleDevice, false, true, kGiven, false,
       {"attach"}},
      {"unusable console handle, CONOUT$ fails", kGiven, false, kConsoleDevice, true, false, kGiven, false, attached},
      // Other devices without a console mode take the bytes as a file does: NUL shows nothing,
      // and output sent to a serial or parallel port goes there.
      {"NUL", kGiven, false, kNullDevice, true, true, kGiven, false, {}},
      {"COM1", kGiven, false, 0x1B, true, true, kGiven, false, {}},
      {"LPT1", kGiven, false, 0x16, true, true, kGiven, false, {}},
      {"a device that cannot be told", kGiven, false, 0, true, true, kGiven, false, {}},
      {"a console it can use (Wine, Windows 7)", kGiven, true, kConsoleDevice, true, true, kGiven, true, {}},
      {"a file", kGiven, false, 0x8, true, true, kGiven, false, {}},
      {"no standard output, attach works", nullptr, false, 0, true, true, kConout, true, attached},
      {"no standard output (a shortcut)", INVALID_HANDLE_VALUE, false, 0, false, true, nullptr, false, {"attach"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeConsole system;
    system.out = c.out;
    system.consoleMode = c.consoleMode;
    system.device = c.device;
    system.attachWorks = c.attachWorks;
    system.conoutWorks = c.conoutWorks;
    const TConsoleTarget target = FindConsoleTarget(system);
    EXPECT_EQ(target.handle, c.target);
    EXPECT_EQ(target.characters, c.characters);
    EXPECT_EQ(system.calls, c.calls);
  }
}

// The one real call that tells a console handle from other devices.
TEST(ConsoleTarget, TheNullDeviceIsToldFromFilesAndPipes) {
  TFileHandle null(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr));
  ASSERT_TRUE(null.Valid());
  EXPECT_FALSE(WindowsConsole().HasConsoleMode(null.Get()));
  EXPECT_EQ(WindowsConsole().DeviceType(null.Get()), kNullDevice);

  wchar_t temp[MAX_PATH + 1], file[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  GetTempFileNameW(temp, L"vcn", 0, file);
  TFileHandle disk(CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  ASSERT_TRUE(disk.Valid());
  EXPECT_NE(WindowsConsole().DeviceType(disk.Get()), kNullDevice);
  EXPECT_NE(WindowsConsole().DeviceType(disk.Get()), kConsoleDevice);

  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  TFileHandle r(read), w(write);
  EXPECT_NE(WindowsConsole().DeviceType(w.Get()), kNullDevice);
  EXPECT_NE(WindowsConsole().DeviceType(w.Get()), kConsoleDevice);
}

}  // namespace
}  // namespace vantrelo
