#include <windows.h>

#include <vector>

#include "os/Parallel.h"

namespace os {
namespace {

DWORD WINAPI RunWork(void* work)
{
    (*static_cast<const std::function<void()>*>(work))();
    return 0;
}

}  // namespace

unsigned ProcessorCount()
{
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        for (; process != 0; process &= process - 1)
            ++count;
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors == 0 ? 1 : info.dwNumberOfProcessors;
}

void RunOnThreads(unsigned threads, const std::function<void()>& work)
{
    std::vector<HANDLE> helpers;
    for (unsigned t = 1; t < threads; ++t) {
        HANDLE h = CreateThread(nullptr, 0, RunWork, const_cast<std::function<void()>*>(&work), 0, nullptr);
        if (h)
            helpers.push_back(h);  // a thread that cannot start leaves its share to the others
    }
    work();
    for (HANDLE h : helpers) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
}

// XP has no condition variables: each waiting thread sleeps on an event of
// its own, listed under the lock, and WakeAll sets every listed one. An
// event set between the waiter's letting go and its sleeping stays set
// (auto-reset), so no wake is lost. Events are kept for the next waits.
struct SharedLock::State {
    CRITICAL_SECTION section;
    std::vector<HANDLE> waiting;
    std::vector<HANDLE> idle;
};

SharedLock::SharedLock() : state_(std::make_unique<State>()) { InitializeCriticalSection(&state_->section); }

SharedLock::~SharedLock()
{
    for (HANDLE event : state_->idle)
        CloseHandle(event);
    DeleteCriticalSection(&state_->section);
}

void SharedLock::Lock() { EnterCriticalSection(&state_->section); }
void SharedLock::Unlock() { LeaveCriticalSection(&state_->section); }

void SharedLock::Wait()
{
    HANDLE event = nullptr;
    if (!state_->idle.empty()) {
        event = state_->idle.back();
        state_->idle.pop_back();
    } else {
        event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    }
    if (!event) {
        // Without an event, look again a little later; callers test in a loop.
        Unlock();
        Sleep(1);
        Lock();
        return;
    }
    state_->waiting.push_back(event);
    Unlock();
    WaitForSingleObject(event, INFINITE);
    Lock();
    // WakeAll took it off the list before setting it.
    state_->idle.push_back(event);
}

void SharedLock::WakeAll()
{
    for (HANDLE event : state_->waiting)
        SetEvent(event);
    state_->waiting.clear();
}

}  // namespace os
