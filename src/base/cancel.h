// A request to stop work that runs on another thread (a print, a hot folder): set once by whoever
// asks (a Cancel button, the console twin, the end of the Windows session), seen by the work at
// its next step. Waits that the work makes between its steps end early when it is set.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vantrelo {

class TCancelToken {
 public:
  TCancelToken() = default;
  TCancelToken(const TCancelToken&) = delete;
  TCancelToken& operator=(const TCancelToken&) = delete;

  // Asks the work to stop; from any thread, any number of times.
  void Request();
  bool Requested() const { return requested_.load(std::memory_order_acquire); }
  // Waits `timeout`, or less when the request comes meanwhile; true when it has come.
  bool WaitFor(std::chrono::milliseconds timeout) const;

 private:
  std::atomic<bool> requested_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
};

}  // namespace vantrelo
