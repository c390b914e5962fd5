#include "window/background_task.h"

#include <stdexcept>
#include <utility>

#include "base/exception_message.h"

namespace vantrelo {

TBackgroundTask::~TBackgroundTask() {
  if (thread_.joinable()) thread_.join();
}

void TBackgroundTask::Start(std::function<void()> work, std::function<void()> ended) {
  if (thread_.joinable()) throw std::logic_error("A task is still running.");
  error_.reset();
  thread_ = std::thread([this, work = std::move(work), ended = std::move(ended)] {
    try {
      work();
    } catch (...) {
      error_ = CurrentExceptionMessage();
    }
    if (ended) ended();
  });
}

std::optional<std::string> TBackgroundTask::Finish() {
  if (thread_.joinable()) thread_.join();
  return std::exchange(error_, std::nullopt);
}

}  // namespace vantrelo
