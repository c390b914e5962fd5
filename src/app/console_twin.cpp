// vantrelo.com, the console twin of vantrelo.exe. A console finds it before the .exe (PATHEXT)
// when "vantrelo" is typed, and waits for it, as it does not for a GUI program: so the prompt
// comes back only when the command is done, and %ERRORLEVEL% / $LASTEXITCODE hold its exit code.
// It starts vantrelo.exe beside it with its own command line unchanged (vantrelo.exe takes its
// argument 0 from its module, not from the text) and its standard input, relays vantrelo.exe's
// standard output and error (a GUI program cannot use a console handle since Windows 8), and
// ends with its exit code. Ctrl+C, Ctrl+Break and the closing of the console reach only the twin:
// it passes them on as a stop request and goes on waiting. It parses nothing and decides nothing.
#include <windows.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/console.h"
#include "base/console_stop_win32.h"
#include "base/handles_win32.h"
#include "base/module_path.h"
#include "base/stop_request.h"
#include "base/system_error.h"
#include "base/text_win32.h"
#include "cli/exit_code.h"
#include "twin/job_breakaway_win32.h"
#include "twin/output_relay_win32.h"
#include "twin/stop_requester_win32.h"

using namespace vantrelo;

namespace {

// Lives until the process ends: the console's thread may still use it while the main thread exits.
TStopRequester& Stop() {
  static TStopRequester* stop = new TStopRequester;
  return *stop;
}

int CouldNotStart(const std::string& what, const std::string& why) {
  ConsoleWriteLine("Could not start " + what + ": " + why);
  return kExitStartupFailed;
}

// Standard input as the child receives it: handed over only if it could be made inheritable.
HANDLE InheritableInput() {
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  if (!IsUsable(h) || !SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    return nullptr;
  return h;
}

// The handles the child inherits: exactly its standard handles, none of the twin's others.
class THandleList {
 public:
  explicit THandleList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) return;
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      DeleteProcThreadAttributeList(list);
      return;
    }
    list_ = list;
  }
  ~THandleList() {
    if (list_) DeleteProcThreadAttributeList(list_);
  }
  LPPROC_THREAD_ATTRIBUTE_LIST Get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

}  // namespace

int wmain() {
  // Before anything runs: a Ctrl+C now is kept and passed on once vantrelo.exe exists. A closing
  // console waits (within Windows' time) until vantrelo.exe has ended and its last words are
  // relayed, and the twin then ends with its code.
  ConsoleStops().OnStop([] { Stop().Request(); });
  CatchConsoleStops();

  const std::string module = ModulePath();
  const std::optional<std::string> exePath = ProgramBeside(module, "vantrelo.exe");
  // Never by the bare name, which Windows would look for in the current folder and along PATH.
  if (!exePath)
    return CouldNotStart("vantrelo.exe", module.empty() ? "the path of this program could not be read."
                                                        : "the path of this program, " + module + ", names no folder.");
  const std::wstring exe = Wide(*exePath);
  std::wstring commandLine = GetCommandLineW();

  TOutputPipe out, err;
  if (const TStatus made = out.Create(); !made) return CouldNotStart(*exePath, made.Error().text);
  if (const TStatus made = err.Create(); !made) return CouldNotStart(*exePath, made.Error().text);

  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = InheritableInput();
  startup.StartupInfo.hStdOutput = out.ChildEnd();
  startup.StartupInfo.hStdError = err.ChildEnd();
  std::vector<HANDLE> inherited = {out.ChildEnd(), err.ChildEnd()};
  if (startup.StartupInfo.hStdInput) inherited.push_back(startup.StartupInfo.hStdInput);
  // Its own process, for vantrelo.exe to wait on: a twin that is killed stops the print.
  HANDLE self = nullptr;
  if (DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0)) {
    inherited.push_back(self);
    SetEnvironmentVariableW(Wide(kTwinProcessVariable).c_str(),
                            std::to_wstring(reinterpret_cast<uintptr_t>(self)).c_str());
  }
  THandleList handleList(inherited);
  if (!handleList.Get()) return CouldNotStart(*exePath, SystemErrorText(GetLastError()));
  startup.lpAttributeList = handleList.Get();

  // Suspended until its stop event exists. A process group of its own: a GUI program is attached
  // to no console on Windows, and Wine then starts it in a Unix session of its own, so that a
  // terminal's Ctrl+C, sent to the whole foreground process group, does not end it there either.
  PROCESS_INFORMATION started = {};
  const TStatus created = StartOutsideTheJob(
      [&](DWORD flags) -> TStatus {
        if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                            &startup.StartupInfo, &started))
          return LastSystemError();
        return {};
      },
      CREATE_SUSPENDED | CREATE_NEW_PROCESS_GROUP | EXTENDED_STARTUPINFO_PRESENT, JobLetsChildrenBreakAway());
  if (!created) return CouldNotStart(*exePath, created.Error().text);
  TObjectHandle process(started.hProcess), thread(started.hThread);
  out.CloseChildEnd();
  err.CloseChildEnd();

  TStatus ready = Stop().Create(started.dwProcessId);
  if (ready && ResumeThread(thread.Get()) == static_cast<DWORD>(-1)) ready = LastSystemError();
  if (!ready) {
    TerminateProcess(process.Get(), kExitStartupFailed);  // it never ran
    WaitForSingleObject(process.Get(), INFINITE);
    return CouldNotStart(*exePath, ready.Error().text);
  }

  // As long as vantrelo.exe runs: a console waits as long for any program it starts.
  TRelayTarget outTarget(GetStdHandle(STD_OUTPUT_HANDLE)), errTarget(GetStdHandle(STD_ERROR_HANDLE));
  RelayUntilEnd(process.Get(), out, outTarget, err, errTarget);
  DWORD code = kExitStartupFailed;
  GetExitCodeProcess(process.Get(), &code);
  ConsoleStops().WorkEnded(code);
  return static_cast<int>(code);
}
