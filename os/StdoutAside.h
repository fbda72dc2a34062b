#pragma once
// Standard output set aside for a while: what is written to it meanwhile
// goes to standard error. For a command whose standard output carries one
// document (JSON) while core code runs that writes lines of its own there
// (the RefPack decoder's length warnings, as the game's installer writes them).

namespace os {

class StdoutAside {
public:
    // Flushes stdout and points it at stderr; when that cannot be done,
    // stdout stays as it was.
    StdoutAside();
    // Flushes what was written meanwhile and points stdout back.
    ~StdoutAside();
    StdoutAside(const StdoutAside&) = delete;
    StdoutAside& operator=(const StdoutAside&) = delete;

private:
    int saved_ = -1;  // the descriptor stdout had, while set aside
};

}  // namespace os
