// The application with one change: each job the environment posts to the
// shared queue (a rebuild of the charging model) first waits 1 s on the
// worker, as behind a busy worker, so that what the vehicle sends right after
// a coding data set meets the rebuild: queued behind it, dropped by it, or
// refused while it runs.
#include "Adapter/process_main.h"
#include "async/serial_dispatch_queue.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

namespace {

constexpr std::chrono::milliseconds kRebuildDelay{1000};

bool PostedByTheEnvironment(const char* file) {
    constexpr const char kSource[] = "delegate_pimpl.cpp";
    const std::size_t length = file != nullptr ? std::strlen(file) : 0;
    return length >= sizeof kSource - 1 && std::strcmp(file + length - (sizeof kSource - 1), kSource) == 0;
}

class SlowRebuildQueue final : public plom::async::IDispatchQueue {
public:
    void Async(const char* file, int line, const std::function<void()>& job,
               const std::function<void()>& on_clear) override {
        if (job && PostedByTheEnvironment(file)) {
            m_queue.Async(
                file, line,
                [job] {
                    std::this_thread::sleep_for(kRebuildDelay);
                    job();
                },
                on_clear);
            return;
        }
        m_queue.Async(file, line, job, on_clear);
    }
    void Sync(const std::function<void()>& job, const char* file, int line,
              const std::function<void()>& on_clear) override {
        m_queue.Sync(job, file, line, on_clear);
    }
    void Clear() override { m_queue.Clear(); }
    void SetPause(bool pause, bool clear) override { m_queue.SetPause(pause, clear); }
    void AfterSyncJob(const std::function<void()>& job, const std::shared_ptr<std::recursive_mutex>& mutex,
                      int retries) override {
        m_queue.AfterSyncJob(job, mutex, retries);
    }
    bool GetStatus() override { return m_queue.GetStatus(); }
    void SetStatus(bool status) override { m_queue.SetStatus(status); }
    bool OnWorker() const override { return m_queue.OnWorker(); }
    bool PausedAndEmpty() const override { return m_queue.PausedAndEmpty(); }

private:
    plom::async::SerialDispatchQueue m_queue;
};

class SlowRebuildDelegate final : public plom::ZUL__OBRA1_Sys_Rudureve_01 {
public:
    SlowRebuildDelegate(int argc, char** argv, yorn::Options options)
        : ZUL__OBRA1_Sys_Rudureve_01(argc, argv, std::move(options)) {
        // Nothing is posted before will_start.
        plom::async::IDispatchQueue::SetSharedQueue(std::make_unique<SlowRebuildQueue>());
    }
};

}  // namespace

int main(int argc, char** argv) {
    return plom::RunProcess(argc, argv, [](int count, char** values, yorn::Options options) {
        return std::make_unique<SlowRebuildDelegate>(count, values, std::move(options));
    });
}
