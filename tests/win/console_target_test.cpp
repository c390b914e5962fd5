// Where vantrelo.exe's console line goes. Since Windows 8 a console handle is usable only in a
// process attached to a console, and vantrelo.exe (a GUI program) is attached to none: a console
// handle it is given is a character device whose console mode cannot be read. Wine's console
// handles work in any process, so that path is shown over the seam.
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
  bool consoleMode = false, characterDevice = false, nullDevice = false, attachWorks = false, conoutWorks = true;
  std::vector<std::string> calls;

  HANDLE StandardOutput() override { return out; }
  bool HasConsoleMode(HANDLE) override { return consoleMode; }
  bool IsCharacterDevice(HANDLE) override { return characterDevice; }
  bool IsNullDevice(HANDLE) override { return nullDevice; }
  bool AttachToParentConsole() override {
    calls.push_back("attach");
    return attachWorks;
  }
  HANDLE OpenConsoleOutput() override {
    calls.push_back("CONOUT$");
    return conoutWorks ? kConout : INVALID_HANDLE_VALUE;
  }
  void CatchConsoleStops() override { calls.push_back("catch stops"); }
};

TEST(ConsoleTarget, AConsoleHandleThatCannotBeUsedLeadsToTheParentsConsole) {
  using Calls = std::vector<std::string>;
  const Calls attached = {"attach", "catch stops", "CONOUT$"};
  struct Case {
    const char* what;
    HANDLE out;
    bool consoleMode, characterDevice, nullDevice, attachWorks, conoutWorks;
    HANDLE target;
    bool characters;
    Calls calls;
  } const cases[] = {
      // Typed in a console on Windows 8 and later: the console's handle is of no use here.
      {"unusable console handle, attach works", kGiven, false, true, false, true, true, kConout, true, attached},
      {"unusable console handle, no console to attach to", kGiven, false, true, false, false, true, kGiven, false,
       {"attach"}},
      {"unusable console handle, CONOUT$ fails", kGiven, false, true, false, true, false, kGiven, false, attached},
      // NUL is a character device without a console mode too: nothing is shown for it.
      {"NUL", kGiven, false, true, true, true, true, kGiven, false, {}},
      {"a console it can use (Wine, Windows 7)", kGiven, true, true, false, true, true, kGiven, true, {}},
      {"a file or a pipe", kGiven, false, false, false, true, true, kGiven, false, {}},
      {"no standard output, attach works", nullptr, false, false, false, true, true, kConout, true, attached},
      {"no standard output (a shortcut)", INVALID_HANDLE_VALUE, false, false, false, false, true, nullptr, false,
       {"attach"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFakeConsole system;
    system.out = c.out;
    system.consoleMode = c.consoleMode;
    system.characterDevice = c.characterDevice;
    system.nullDevice = c.nullDevice;
    system.attachWorks = c.attachWorks;
    system.conoutWorks = c.conoutWorks;
    const TConsoleTarget target = FindConsoleTarget(system);
    EXPECT_EQ(target.handle, c.target);
    EXPECT_EQ(target.characters, c.characters);
    EXPECT_EQ(system.calls, c.calls);
  }
}

// The one real call that decides between a console handle and NUL.
TEST(ConsoleTarget, TheNullDeviceIsToldFromFilesAndPipes) {
  TFileHandle null(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr));
  ASSERT_TRUE(null.Valid());
  EXPECT_TRUE(WindowsConsole().IsCharacterDevice(null.Get()));
  EXPECT_FALSE(WindowsConsole().HasConsoleMode(null.Get()));
  EXPECT_TRUE(WindowsConsole().IsNullDevice(null.Get()));

  wchar_t temp[MAX_PATH + 1], file[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  GetTempFileNameW(temp, L"vcn", 0, file);
  TFileHandle disk(CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  ASSERT_TRUE(disk.Valid());
  EXPECT_FALSE(WindowsConsole().IsNullDevice(disk.Get()));
  EXPECT_FALSE(WindowsConsole().IsCharacterDevice(disk.Get()));

  HANDLE read = nullptr, write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  TFileHandle r(read), w(write);
  EXPECT_FALSE(WindowsConsole().IsNullDevice(w.Get()));
}

}  // namespace
}  // namespace vantrelo
