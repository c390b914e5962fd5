// The Windows-side tests run under Wine with their output in a pipe: unbuffered, so that a test
// that is stopped still shows how far it came, and watched, so that a test that hangs or crashes
// fails by name (a hang within a bound instead of taking the whole run's time limit with it).
#include <gtest/gtest.h>
#include <windows.h>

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
        crashName_ = name_;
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

    // The test that runs now, for a crash report (read without the lock: the crashing thread may
    // hold it).
    static inline std::string crashName_;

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

// A crash ends the run at once with the exception's code, naming the test: left to itself, a
// crash under Wine may start a debugger that ends the process with exit code 0.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    std::fprintf(stderr, "\n%s crashed: exception 0x%08lX at %p.\n", TWatchdog::crashName_.c_str(),
                 static_cast<unsigned long>(record.ExceptionCode), record.ExceptionAddress);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

const bool installed = [] {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    SetUnhandledExceptionFilter(ReportCrash);
    // gtest owns the listener from here; it is deleted when the listeners are.
    testing::UnitTest::GetInstance()->listeners().Append(new TWatchdog);
    return true;
}();

}  // namespace
