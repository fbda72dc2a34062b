#pragma once
// Running one piece of work on several threads at once. The Windows build
// uses the system's threads directly, so the program needs nothing newer
// than Windows XP.

#include <functional>

namespace os {

// The number of processors this process may use (at least 1).
unsigned ProcessorCount();

// Runs `work` on `threads` threads at once, this one among them, and returns
// when every one has returned. `work` must not throw.
void RunOnThreads(unsigned threads, const std::function<void()>& work);

}  // namespace os
