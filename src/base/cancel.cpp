/*
 * Sets the flag under the mutex before waking the waiters, so a wait about to sleep cannot miss
 * the request.
 */
#include "base/cancel.h"

namespace vantrelo {

void TCancelToken::Request() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requested_.store(true, std::memory_order_release);
  }
  changed_.notify_all();
}

bool TCancelToken::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return Requested(); });
}

}  // namespace vantrelo
