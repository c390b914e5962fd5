// The application object: title, form scaling, creation of the main form, the event loop and
// calls queued to run once the loop has started.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vantrelo {

class TForm;

class TApplication {
 public:
  std::string Title;
  bool Scaled = false;  // forms follow their monitor's pixel density

  // Runs the form's OnCreate. An error escaping it is reported (HandleException) and start-up
  // goes on with what was built. The first form created becomes the main form.
  void CreateForm(TForm& form);
  TForm* MainForm() const { return mainForm_; }

  // Shows the main form and runs the event loop until it is closed. Returns the exit code (0),
  // or kExitStartupFailed when the window could not be made.
  int Run();

  // Runs `call` once on the main thread after the event loop has started.
  void QueueAsyncCall(std::function<void()> call);
  void ProcessAsyncCalls();  // called by the main form on its wake-up message

  // Reports the exception being handled (call it inside a catch block): OnException when set,
  // else ShowException with its message.
  void HandleException() const;
  std::function<void(const std::string& message)> OnException;
  // The report of an unexpected error: an error box captioned with the title.
  void ShowException(const std::string& message) const;

 private:
  void PostAsyncWakeUp();
  TForm* mainForm_ = nullptr;
  std::vector<std::function<void()>> asyncCalls_;
  bool running_ = false;
};

TApplication& Application();

// Message the main form receives to run the queued calls.
inline constexpr unsigned kAsyncCallMessage = 0x8000 + 0x0101;  // WM_APP + 0x101

}  // namespace vantrelo
