/*
 * Runs one callable on several threads at once, the caller's included, and offers a mutex paired
 * with a condition variable to coordinate them.
 */
#include <sched.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "os/Parallel.h"

namespace os {

unsigned ProcessorCount()
{
    cpu_set_t allowed;
    // The mask holds only the processors this thread may run on: pinned to 2 of 16, it counts 2.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

void RunOnThreads(unsigned threads, const std::function<void()>& work)
{
    std::vector<std::thread> helpers;
    // Counts from 1 because the caller is a worker too: 4 threads means 3 helpers, and 0 or 1
    // means none.
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads that did start share the work
        }
    }
    work();
    for (std::thread& t : helpers)
        t.join();
}

struct SharedLock::State {
    std::mutex mutex;
    std::condition_variable changed;
};

SharedLock::SharedLock() : state_(std::make_unique<State>()) {}
SharedLock::~SharedLock() = default;

void SharedLock::Lock() { state_->mutex.lock(); }
void SharedLock::Unlock() { state_->mutex.unlock(); }

void SharedLock::Wait()
{
    // Adopts the mutex, which the caller must already hold. The wait can end without a wake, so
    // the awaited condition needs checking again afterwards.
    std::unique_lock<std::mutex> held(state_->mutex, std::adopt_lock);
    state_->changed.wait(held);
    held.release();  // still held, by the caller
}

void SharedLock::WakeAll() { state_->changed.notify_all(); }

}  // namespace os
