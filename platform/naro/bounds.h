#ifndef NARO_BOUNDS_H
#define NARO_BOUNDS_H

#include "posix/connection_admission.h"

#include <chrono>
#include <cstddef>

namespace naro {

/// What the HTTP face holds at most, each with its value and what happens
/// when it is reached. The configuration file sets those that are not
/// constants (Settings); docs/rest.md gives the same table: a unit test
/// (bounds_test.cpp) reads the members declared here and fails on one
/// without its row there and in the test.
struct Bounds {
    /// Connections open at once (fewer under a low open-file limit, see
    /// posix::CappedConnections). One more takes the place of the connection
    /// idle longest, which is closed; when every connection is in a request,
    /// the new one is closed unanswered.
    std::size_t max_connections{512};
    /// A request head longer is answered 431, a body longer 413; the
    /// connection then closes.
    std::size_t header_limit{8 * 1024};  // bytes
    std::size_t body_limit{64 * 1024};   // bytes
    /// From the wait for a request (a kept-alive connection's idle time
    /// included) to its whole head: the connection closes.
    std::chrono::milliseconds header_timeout{5000};
    /// In place of header_timeout for the first byte of a request while three
    /// quarters of max_connections are open: the connection closes.
    std::chrono::milliseconds first_byte_timeout{1000};
    /// For a request's body, and for writing an answer: the connection closes.
    std::chrono::milliseconds body_timeout{10000};
    /// The stop waits this long for the requests in flight, then as long for
    /// the threads: one still in a request is left to finish.
    std::chrono::milliseconds stop_timeout{3000};
    /// After accepting failed, none is tried for this long; when no
    /// descriptor was left, the connection idle longest is closed first.
    static constexpr std::chrono::milliseconds accept_backoff = posix::kAcceptBackoff;
};

}  // namespace naro

#endif  // NARO_BOUNDS_H
