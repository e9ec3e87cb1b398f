#pragma once
// An open file descriptor that is closed when it goes out of scope; -1 holds nothing.
#include <unistd.h>

namespace platform {

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace platform
