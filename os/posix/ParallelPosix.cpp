#include <thread>
#include <vector>

#include "os/Parallel.h"

namespace os {

unsigned ProcessorCount()
{
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

void RunOnThreads(unsigned threads, const std::function<void()>& work)
{
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers)
        t.join();
}

}  // namespace os
