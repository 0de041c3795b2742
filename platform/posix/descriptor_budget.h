#ifndef POSIX_DESCRIPTOR_BUDGET_H
#define POSIX_DESCRIPTOR_BUDGET_H

#include <cstddef>
#include <string>
#include <vector>

namespace posix {

/// Descriptors the process keeps beside the connections it accepts: its
/// storage, logging, console, its own sockets and connections and its
/// threads' event descriptors (48 with a vehicle peer, measured).
constexpr std::size_t kOwnDescriptors = 128;

/// A cap of connections accepted at once, by what accepts them.
struct ConnectionCap {
    std::string what;
    std::size_t wanted;
};

/// Raises the soft RLIMIT_NOFILE to the hard limit; returns the limit then
/// in force.
std::size_t RaiseDescriptorLimit();

/// Shares what `limit` leaves beside kOwnDescriptors among `caps` (the
/// process's caps at their settings), for CappedConnections. At the start,
/// before any thread; an empty list ends the plan.
void PlanConnections(std::size_t limit, std::vector<ConnectionCap> caps);

/// `wanted` as the plan has it: unchanged without a plan or when the limit
/// leaves kOwnDescriptors beside every cap planned, else its share of what
/// the limit leaves, at least 1.
std::size_t CappedConnections(std::size_t wanted);

/// When the limit is below what the plan needs: one line that says so, with
/// the caps taken in its place; else empty.
std::string DescriptorShortage();

}  // namespace posix

#endif  // POSIX_DESCRIPTOR_BUDGET_H
