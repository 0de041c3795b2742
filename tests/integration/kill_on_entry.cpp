// Kills a process the moment an entry of a folder is replaced or removed, for
// the end-to-end tests of what a crash between two storage steps leaves.
//   kill_on_entry PID FOLDER NAME replaced|removed SECONDS
// Prints "watching" once it watches, then SIGKILLs PID when NAME in FOLDER is
// renamed onto (replaced) or deleted (removed). Status 0 when it killed, 1
// when SECONDS passed first or the watch failed, 2 on bad use.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 6 || (std::strcmp(argv[4], "replaced") != 0 && std::strcmp(argv[4], "removed") != 0)) {
        std::fprintf(stderr, "usage: %s PID FOLDER NAME replaced|removed SECONDS\n", argv[0]);
        return 2;
    }
    const pid_t pid = static_cast<pid_t>(std::atol(argv[1]));
    std::string const name = argv[3];
    const std::uint32_t mask = std::strcmp(argv[4], "replaced") == 0 ? IN_MOVED_TO : IN_DELETE;
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd < 0 || ::inotify_add_watch(fd, argv[2], mask) < 0) {
        std::perror("inotify");
        return 1;
    }
    std::printf("watching\n");
    std::fflush(stdout);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[5]));
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            return 1;
        }
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        const ssize_t length = ::read(fd, buffer, sizeof(buffer));
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->len > 0 && name == event->name) {
                ::kill(pid, SIGKILL);
                return 0;
            }
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}
