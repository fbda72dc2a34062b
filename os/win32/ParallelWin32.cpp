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

}  // namespace os
