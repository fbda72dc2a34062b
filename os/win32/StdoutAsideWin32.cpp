#include <io.h>

#include <cstdio>

#include "os/StdoutAside.h"

namespace os {

// The C runtime's descriptors, through which printf writes; _dup2 also
// points the process's standard output handle where the descriptor goes.
StdoutAside::StdoutAside()
{
    std::fflush(stdout);
    saved_ = _dup(_fileno(stdout));
    if (saved_ >= 0 && _dup2(_fileno(stderr), _fileno(stdout)) != 0) {
        _close(saved_);
        saved_ = -1;
    }
}

StdoutAside::~StdoutAside()
{
    if (saved_ < 0)
        return;
    std::fflush(stdout);
    _dup2(saved_, _fileno(stdout));
    _close(saved_);
}

}  // namespace os
