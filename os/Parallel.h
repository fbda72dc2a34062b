#pragma once
// Running work on several threads at once, and the one lock they share. The
// Windows build uses the system's threads and waits directly, so the program
// needs nothing newer than Windows XP (which has no condition variables).

#include <functional>
#include <memory>

namespace os {

// The number of processors this process may use (at least 1): those of its
// affinity, so that a process pinned to four cores counts four.
unsigned ProcessorCount();

// Runs `work` on `threads` threads at once, this one among them, and returns
// when every one has returned. `work` must not throw. A thread the system
// cannot start leaves its share to the others, so `work` must not count on
// how many run it.
void RunOnThreads(unsigned threads, const std::function<void()>& work);

// A lock for state that threads share, and the waiting for that state to
// change. Wait() is called holding the lock: it lets go, sleeps until some
// thread calls WakeAll() (or, rarely, for no reason), and takes the lock
// again before it returns, so callers test what they wait for in a loop.
// WakeAll() is called holding the lock and wakes every thread then waiting.
class SharedLock {
public:
    SharedLock();
    ~SharedLock();
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

    void Lock();
    void Unlock();
    void Wait();
    void WakeAll();

    // Holds the lock for a scope.
    class Hold {
    public:
        explicit Hold(SharedLock& lock) : lock_(lock) { lock_.Lock(); }
        ~Hold() { lock_.Unlock(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        SharedLock& lock_;
    };

    // Lets go of the lock for a scope (inside a Hold).
    class Release {
    public:
        explicit Release(SharedLock& lock) : lock_(lock) { lock_.Unlock(); }
        ~Release() { lock_.Lock(); }
        Release(const Release&) = delete;
        Release& operator=(const Release&) = delete;

    private:
        SharedLock& lock_;
    };

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace os
