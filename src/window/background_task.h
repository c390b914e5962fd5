// Work that runs on a thread of its own while the window goes on painting and answering: a print
// that takes minutes, or a spooler call that blocks, never turns the window "Not Responding".
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vantrelo {

class TBackgroundTask {
 public:
  TBackgroundTask() = default;
  // Waits for work still running: it must not outlive what it uses.
  ~TBackgroundTask();
  TBackgroundTask(const TBackgroundTask&) = delete;
  TBackgroundTask& operator=(const TBackgroundTask&) = delete;

  // Runs `work` on a new thread; once it has ended (returned or raised), `ended` runs on that
  // thread to tell the caller (the window posts itself a message; it must raise nothing). One
  // task at a time: raises std::logic_error while one is running, std::system_error when no
  // thread can be made.
  void Start(std::function<void()> work, std::function<void()> ended);
  // True from Start until Finish.
  bool Running() const { return thread_.joinable(); }
  // Waits at most `timeout` for the work to end; true when it has (or none runs).
  bool WaitFor(std::chrono::milliseconds timeout);
  // Waits for the thread to end (it is ending once `ended` has run) and gives the message of the
  // error the work raised, or nothing when it succeeded.
  std::optional<std::string> Finish();

 private:
  std::thread thread_;
  std::optional<std::string> error_;
  std::mutex mutex_;
  std::condition_variable endedChanged_;
  bool ended_ = false;
};

}  // namespace vantrelo
