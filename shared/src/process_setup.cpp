#include "process_setup.h"

#include "posix/setting.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace plom {

bool PrepareProcess() {
    bool complete = true;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // open() takes the lowest free descriptor, which is this one.
        const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened < 0) {
            complete = false;
        } else if (opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // An empty setting counts as unset. libdlt reads DLT_PIPE_DIR itself and
    // would take an empty one for the root folder; it goes while the process
    // has one thread, since unsetenv races with getenv.
    if (posix::Setting("DLT_PIPE_DIR") == nullptr) {
        ::unsetenv("DLT_PIPE_DIR");
    }
    return complete;
}

}  // namespace plom
