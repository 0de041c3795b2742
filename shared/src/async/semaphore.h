#ifndef PLOM_ASYNC_SEMAPHORE_H
#define PLOM_ASYNC_SEMAPHORE_H

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace plom {
namespace async {

/// A counting semaphore.
class Semaphore {
public:
    void Notify() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        // Woken under the lock: the waiter may destroy us as soon as it returns.
        m_condition.notify_one();
    }

    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_condition.wait(lock, [this] { return m_count > 0; });
        --m_count;
    }

private:
    std::uint64_t m_count{0};
    std::mutex m_mutex;
    std::condition_variable m_condition;
};

}  // namespace async
}  // namespace plom

#endif  // PLOM_ASYNC_SEMAPHORE_H
