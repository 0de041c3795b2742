// The bounds of the HTTP face, each once: naro::Bounds is made of this list,
// Settings reads each settable bound from its key within its range, and a
// unit test (bounds_test.cpp) checks each against the table of docs/rest.md.
// Each includer gives the entries their meaning, so there is no include guard:
//
//   NARO_BOUND(unit, type, member, default, "key", lowest, highest)
//       a member that the configuration file may set, key within its range
//   NARO_FIXED_BOUND(unit, type, member, value)
//       a constant (static constexpr)
//
// unit (count, bytes or duration) is how the docs give the value.

/// Connections open at once (fewer under a low open-file limit, see
/// posix::CappedConnections). One more takes the place of the connection
/// idle longest, which is closed; when every connection is in a request,
/// the new one is closed unanswered.
NARO_BOUND(count, std::size_t, max_connections, 512, "max_connections", 1, 100000)
/// A request head longer is answered 431, a body longer 413; the
/// connection then closes.
NARO_BOUND(bytes, std::size_t, header_limit, 8 * 1024, "header_limit", 1024, 64 * 1024)
NARO_BOUND(bytes, std::size_t, body_limit, 64 * 1024, "body_limit", 1, 16 * 1024 * 1024)
/// From the wait for a request (a kept-alive connection's idle time
/// included) to its whole head: the connection closes.
NARO_BOUND(duration, std::chrono::milliseconds, header_timeout, 5000, "header_timeout_ms", 1, 600000)
/// In place of header_timeout for the first byte of a request while three
/// quarters of max_connections are open: the connection closes.
NARO_BOUND(duration, std::chrono::milliseconds, first_byte_timeout, 1000, "first_byte_timeout_ms", 1, 600000)
/// For a request's body, and for writing an answer: the connection closes.
NARO_BOUND(duration, std::chrono::milliseconds, body_timeout, 10000, "body_timeout_ms", 1, 600000)
/// The stop waits this long for the requests in flight, then as long for
/// the threads: one still in a request is left to finish.
NARO_BOUND(duration, std::chrono::milliseconds, stop_timeout, 3000, "stop_timeout_ms", 1, 600000)
/// After accepting failed, none is tried for this long; when no
/// descriptor was left, the connection idle longest is closed first.
NARO_FIXED_BOUND(duration, std::chrono::milliseconds, accept_backoff, posix::kAcceptBackoff)
