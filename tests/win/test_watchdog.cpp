// The Windows-side tests run under Wine with their output in a pipe: unbuffered, so that a test
// that is stopped still shows how far it came, and watched, so that a test that hangs fails by
// name within a bound instead of taking the whole run's time limit with it.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr auto kTestBound = std::chrono::seconds(180);

class TWatchdog : public testing::EmptyTestEventListener {
public:
    TWatchdog() : thread_([this] { Watch(); }) {}

    ~TWatchdog() override
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void OnTestStart(const testing::TestInfo& info) override
    {
        std::lock_guard lock(mutex_);
        name_ = std::string(info.test_suite_name()) + "." + info.name();
        deadline_ = std::chrono::steady_clock::now() + kTestBound;
        running_ = true;
        changed_.notify_all();
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        changed_.notify_all();
    }

private:
    void Watch()
    {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if (!running_) {
                changed_.wait(lock);
                continue;
            }
            const auto deadline = deadline_;
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && running_ &&
                deadline_ == deadline) {
                std::fprintf(stderr, "\n%s is still running after %lld s: stopped as hung.\n", name_.c_str(),
                             static_cast<long long>(kTestBound.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string name_;
    std::chrono::steady_clock::time_point deadline_;
    bool running_ = false;
    bool done_ = false;
    std::thread thread_;
};

const bool installed = [] {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    // gtest owns the listener from here; it is deleted when the listeners are.
    testing::UnitTest::GetInstance()->listeners().Append(new TWatchdog);
    return true;
}();

}  // namespace
