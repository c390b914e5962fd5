/*
 * Runs one piece of work on its own thread and keeps its error message until Finish collects it.
 */
#include "window/background_task.h"

#include <stdexcept>
#include <utility>

#include "base/exception_message.h"

namespace vantrelo {

TBackgroundTask::~TBackgroundTask() {
  if (thread_.joinable()) thread_.join();
}

void TBackgroundTask::Start(std::function<void()> work, std::function<void()> ended) {
  // The thread stays joinable after its work has ended, so Finish must come before the next Start.
  if (thread_.joinable()) throw std::logic_error("A task is still running.");
  error_.reset();
  ended_ = false;
  thread_ = std::thread([this, work = std::move(work), ended = std::move(ended)] {
    try {
      work();
    } catch (...) {
      error_ = CurrentExceptionMessage();
    }
    {
      // Set under the lock, so WaitFor cannot miss the change between its check and its sleep.
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    endedChanged_.notify_all();
    if (ended) ended();
  });
}

bool TBackgroundTask::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return endedChanged_.wait_for(lock, timeout, [this] { return ended_ || !thread_.joinable(); });
}

std::optional<std::string> TBackgroundTask::Finish() {
  if (thread_.joinable()) thread_.join();
  // The join comes first, as the thread writes error_ without the lock.
  return std::exchange(error_, std::nullopt);
}

}  // namespace vantrelo
