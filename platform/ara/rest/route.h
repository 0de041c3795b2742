#ifndef ARA_REST_ROUTE_H
#define ARA_REST_ROUTE_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ara {
namespace rest {

/// The parts of a request path that a route captured, in path order.
class Matches {
public:
    Matches() = default;
    explicit Matches(std::vector<std::string> captures) : m_captures(std::move(captures)) {}

    std::size_t GetSize() const noexcept { return m_captures.size(); }
    const std::vector<std::string>& GetCaptures() const noexcept { return m_captures; }

private:
    std::vector<std::string> m_captures;
};

class Route {
public:
    /// What a request handler tells the router: 0, the request is handled;
    /// kNext, try the next route.
    enum class Upshot : std::uint8_t { kAccept = 0, kNext = 1 };
};

}  // namespace rest
}  // namespace ara

#endif  // ARA_REST_ROUTE_H
