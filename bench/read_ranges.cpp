// The physical floor of a scattered read: reads the listed byte ranges of
// files, and nothing else, as `cat` reads a file (one buffer of 128 KiB,
// reused). Each line of the list is "PATH<TAB>OFFSET<TAB>LENGTH"; a file is
// opened once for its consecutive lines.
//
//   bigpatch_read_ranges LIST
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIST\n", argv[0]);
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
        return 1;
    }
    std::vector<char> buffer(128 << 10);
    std::string line, open;
    int fd = -1;
    unsigned long long total = 0;
    while (std::getline(list, line)) {
        const size_t tab = line.find('\t');
        std::istringstream numbers(line.substr(tab + 1));
        unsigned long long offset = 0, length = 0;
        if (tab == std::string::npos || !(numbers >> offset >> length)) {
            std::fprintf(stderr, "%s: bad line: %s\n", argv[0], line.c_str());
            return 1;
        }
        const std::string path = line.substr(0, tab);
        if (path != open) {
            if (fd >= 0)
                close(fd);
            fd = ::open(path.c_str(), O_RDONLY);
            if (fd < 0) {
                std::perror(path.c_str());
                return 1;
            }
            open = path;
        }
        while (length > 0) {
            const size_t want = length < buffer.size() ? static_cast<size_t>(length) : buffer.size();
            const ssize_t got = pread(fd, buffer.data(), want, static_cast<off_t>(offset));
            if (got <= 0) {
                std::fprintf(stderr, "%s: %s ends before byte %llu\n", argv[0], path.c_str(), offset + want);
                return 1;
            }
            offset += static_cast<unsigned long long>(got);
            length -= static_cast<unsigned long long>(got);
            total += static_cast<unsigned long long>(got);
        }
    }
    std::printf("%llu\n", total);
    return 0;
}
