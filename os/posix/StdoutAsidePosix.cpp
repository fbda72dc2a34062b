/*
 * Sends standard output to standard error for as long as the object lives.
 */
#include <unistd.h>

#include <cstdio>

#include "os/StdoutAside.h"

namespace os {

StdoutAside::StdoutAside()
{
    // Text already buffered must reach the old target before the descriptor changes.
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    if (saved_ >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        close(saved_);
        saved_ = -1;
    }
}

StdoutAside::~StdoutAside()
{
    if (saved_ < 0)
        return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
}

}  // namespace os
