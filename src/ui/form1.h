// The main window. Creation runs FormCreate, whose first step is the command processor; only
// when no command ends the process is the window itself built and shown.
#pragma once

#include <optional>
#include <string>

namespace vantrelo {

class TForm1 {
 public:
  TForm1();
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  const std::string& Caption() const { return caption_; }

  // Runs the command forms in their order. Returns the exit code of the command that ran, or
  // nothing when the window must open; `filePath` is then the file handed to the window.
  std::optional<int> ProcessCommandLine(std::string& filePath);

  void FormCreate();
  // The exit code of a command that ran during FormCreate.
  std::optional<int> CommandExitCode() const { return commandExitCode_; }

  // Builds the window, shows it and runs the event loop until it is closed.
  int ShowAndRun();

  std::string PendingMessage;

 private:
  std::string caption_;
  std::optional<int> commandExitCode_;
  std::string filePath_;
  void* handle_ = nullptr;
};

}  // namespace vantrelo
