// Stands in for the vehicle software around the application: offers the
// services it consumes with values given as commands, prints what it offers
// and answers, and calls its diagnostics. Exit status: 0 when every command
// was carried out, 1 when one was not, 2 on bad usage, input that cannot be
// read or SOME/IP that cannot start.
#include "ara/log/logging.h"
#include "posix/named_thread.h"
#include "vehicle_peer/peer_network.h"
#include "vehicle_peer/vehicle_peer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <iostream>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace {

constexpr long kDefaultCallSeconds = 5;
constexpr std::size_t kLongestLine = 64 * 1024;

void PrintUsageLine(std::ostream& out, const char* program) {
    out << "Usage: " << program << " [-t] [-w SECONDS] [SCRIPT]\n";
}

void PrintHelp(std::ostream& out, const char* program) {
    PrintUsageLine(out, program);
    out << "Stands in for the vehicle software around the application: offers the seven services it consumes,\n"
        << "receives the sync service it offers and calls its diagnostics. Reads commands from SCRIPT, or from\n"
        << "standard input without one; ends at the end of the input, on \"quit\", SIGINT or SIGTERM.\n"
        << "It speaks SOME/IP as the application's deployment configuration says: ZUL_COM_CONFIG, else the\n"
        << "someip_deployment.json beside this program; on address " << zul::vehicle_peer::k_peer_unicast
        << " unless ZUL_COM_UNICAST names another, with\n"
        << "ports the system picks; ZUL_COM_SD_PORT and ZUL_COM_SD_MULTICAST as for the application.\n"
        << "  -w, --wait SECONDS  how long a call waits for its service to be found, and then for its reply, default "
        << kDefaultCallSeconds << "\n"
        << "  -t, --trace         the communication stack's trace records (JSON, level ZUL_COM_TRACE_LEVEL) too\n"
        << "  -h, --help          this text\n"
        << "A command that cannot be carried out is one line on standard error; the next one follows.\n"
        << "Exit status: 0 every command carried out, 1 one was not, 2 bad usage, unreadable input or no\n"
        << "SOME/IP (a refused configuration or an endpoint that cannot be bound).\n\n"
        << zul::vehicle_peer::Vehicle_peer::Help();
}

/// Control bytes as \xNN, so that an error line quoting a script's bytes
/// stays one readable line on a terminal.
std::string Printable(const std::string& text) {
    std::string printable;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            printable += escaped;
        } else {
            printable += c;
        }
    }
    return printable;
}

/// The deployment configuration the build puts beside the executables.
std::string ShippedConfiguration(const char* program) {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string executable = length > 0 ? std::string(path, static_cast<std::size_t>(length)) : program;
    const auto slash = executable.rfind('/');
    return (slash == std::string::npos ? std::string(".") : executable.substr(0, slash)) + "/someip_deployment.json";
}

/// Lines from a descriptor until its end, or until something is written to
/// the wake-up pipe.
class Line_source {
public:
    Line_source(int fd, int wake) : m_fd(fd), m_wake(wake) {}

    enum class Result { line, end, too_long, error };

    Result Next(std::string& line) {
        for (;;) {
            const auto newline = m_buffer.find('\n');
            if (newline != std::string::npos) {
                line = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                if (m_skipping) {
                    m_skipping = false;
                    continue;
                }
                return Result::line;
            }
            if (m_buffer.size() > kLongestLine) {
                m_buffer.clear();
                if (!m_skipping) {
                    m_skipping = true;
                    return Result::too_long;
                }
            }
            if (m_end) {
                if (m_buffer.empty() || m_skipping) {
                    return Result::end;
                }
                line.swap(m_buffer);
                m_buffer.clear();
                return Result::line;
            }
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wake, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return Result::error;
            }
            if (fds[1].revents != 0) {
                return Result::end;
            }
            char chunk[4096];
            const ssize_t got = read(m_fd, chunk, sizeof chunk);
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    continue;
                }
                return Result::error;
            }
            if (got == 0) {
                m_end = true;
            } else {
                m_buffer.append(chunk, static_cast<std::size_t>(got));
            }
        }
    }

private:
    int m_fd;
    int m_wake;
    std::string m_buffer;
    bool m_end{false};
    bool m_skipping{false};
};

}  // namespace

int main(int argc, char** argv) {
    long call_seconds = kDefaultCallSeconds;
    bool trace = false;
    const option options[] = {{"wait", required_argument, nullptr, 'w'},
                              {"trace", no_argument, nullptr, 't'},
                              {"help", no_argument, nullptr, 'h'},
                              {nullptr, 0, nullptr, 0}};
    for (int option = 0; (option = getopt_long(argc, argv, "w:th", options, nullptr)) != -1;) {
        if (option == 'w') {
            char* end = nullptr;
            call_seconds = std::strtol(optarg, &end, 10);
            if (*end != '\0' || call_seconds <= 0 || call_seconds > 3600) {
                std::cerr << argv[0] << ": wait must be 1 to 3600 seconds\n";
                return 2;
            }
        } else if (option == 't') {
            trace = true;
        } else if (option == 'h') {
            PrintHelp(std::cout, argv[0]);
            return 0;
        } else {
            PrintUsageLine(std::cerr, argv[0]);
            return 2;
        }
    }
    if (optind < argc - 1) {
        PrintUsageLine(std::cerr, argv[0]);
        return 2;
    }
    const std::string source = optind < argc ? argv[optind] : "-";
    int input = STDIN_FILENO;
    if (source != "-") {
        input = open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (input < 0) {
            std::cerr << argv[0] << ": cannot read " << source << ": " << std::strerror(errno) << "\n";
            return 2;
        }
    }
    int wake[2];
    if (pipe2(wake, O_CLOEXEC) != 0) {
        std::cerr << argv[0] << ": pipe: " << std::strerror(errno) << "\n";
        return 2;
    }

    // SIGINT and SIGTERM end the peer in order (its services withdrawn); a
    // thread of its own takes them, so a running wait, or a call waiting for
    // its service, ends too. SIGUSR1 ends
    // that thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    if (trace) {
        ara::log::InitLogging("ZULP", "zul_vehicle_peer", ara::log::LogLevel::kVerbose, ara::log::LogMode::kConsole,
                              "");
    }
    auto transport = zul::vehicle_peer::StartPeerNetwork(ShippedConfiguration(argv[0]), std::cerr);
    if (!transport) {
        return 2;
    }
    auto output = std::make_shared<zul::vehicle_peer::Stream_output>(std::cout);
    int status = 0;
    std::atomic<bool> stopping{false};
    {
        zul::vehicle_peer::Vehicle_peer peer(transport, output, std::chrono::seconds(call_seconds));
        posix::NamedThread signal_thread("peer-signals", [&] {
            int signal = 0;
            while (sigwait(&signals, &signal) == 0 && signal != SIGUSR1) {
                stopping = true;
                peer.Stop();
                const char byte = 1;
                (void)!write(wake[1], &byte, 1);
            }
        });
        peer.Offer();
        Line_source lines(input, wake[0]);
        std::string line;
        for (std::size_t number = 1;; ++number) {
            const auto result = lines.Next(line);
            if (result == Line_source::Result::end || stopping) {
                break;
            }
            if (result == Line_source::Result::error) {
                std::cerr << argv[0] << ": cannot read " << source << ": " << std::strerror(errno) << "\n";
                status = 2;
                break;
            }
            const auto outcome = result == Line_source::Result::too_long
                                     ? zul::vehicle_peer::Vehicle_peer::Outcome{"line longer than 65536 bytes"}
                                     : peer.Execute(line);
            if (!outcome.error.empty()) {
                const std::string where =
                    source == "-" ? "line " + std::to_string(number) : source + ":" + std::to_string(number);
                std::cerr << argv[0] << ": " << where << ": " << Printable(outcome.error) << std::endl;
                status = status == 0 ? 1 : status;
            }
            if (outcome.quit) {
                break;
            }
        }
        pthread_kill(signal_thread.native_handle(), SIGUSR1);
        signal_thread.join();
    }
    return status;
}
