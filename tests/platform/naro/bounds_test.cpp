#include "naro/bounds.h"

#include "naro/settings.h"
#include "support/declared_members.h"

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

/// The rows of the table under "## Bounds" in docs/rest.md: name, then value
/// and range.
std::map<std::string, std::pair<std::string, std::string>> DocumentedBounds() {
    std::ifstream doc(ZUL_REST_DOC);
    std::map<std::string, std::pair<std::string, std::string>> rows;
    const std::regex row(R"(^\| `([a-z_]+)` \| ([^|]+) \| ([^|]+) \|)");
    std::string line;
    std::smatch match;
    bool in_section = false;
    while (std::getline(doc, line)) {
        if (line.rfind("## ", 0) == 0) {
            in_section = line == "## Bounds";
        } else if (in_section && std::regex_search(line, match, row)) {
            rows[match[1]] = {match[2], match[3]};
        }
    }
    return rows;
}

std::uint64_t Ms(std::chrono::milliseconds time) {
    return static_cast<std::uint64_t>(time.count());
}

// The table the reader gets holds every bound the server has, with its value
// and the range its configuration key takes; the struct is the list, so a
// bound added to it alone fails here.
TEST(BoundsTest, TheDocsTableGivesEveryBoundWithItsValueAndRange) {
    using Get = std::function<std::uint64_t(const naro::Bounds&)>;
    struct Bound {
        std::string member;
        Get get;  // none: a constant
        std::string value;
    };
    const naro::Bounds defaults;
    const std::map<std::string, Bound> bounds{
        {"max_connections", {"max_connections", [](const naro::Bounds& b) { return b.max_connections; }, ""}},
        {"header_limit", {"header_limit", [](const naro::Bounds& b) { return b.header_limit; }, " bytes"}},
        {"body_limit", {"body_limit", [](const naro::Bounds& b) { return b.body_limit; }, " bytes"}},
        {"header_timeout_ms", {"header_timeout", [](const naro::Bounds& b) { return Ms(b.header_timeout); }, " ms"}},
        {"first_byte_timeout_ms",
         {"first_byte_timeout", [](const naro::Bounds& b) { return Ms(b.first_byte_timeout); }, " ms"}},
        {"body_timeout_ms", {"body_timeout", [](const naro::Bounds& b) { return Ms(b.body_timeout); }, " ms"}},
        {"stop_timeout_ms", {"stop_timeout", [](const naro::Bounds& b) { return Ms(b.stop_timeout); }, " ms"}},
        {"accept_backoff", {"accept_backoff", nullptr, std::to_string(Ms(naro::Bounds::accept_backoff)) + " ms"}},
    };
    std::set<std::string> members;
    for (const auto& named : bounds) {
        members.insert(named.second.member);
    }
    EXPECT_EQ(test_support::MembersApart(test_support::DeclaredMembers(ZUL_BOUNDS_HEADER, "Bounds"), members), "")
        << "every member of naro::Bounds, and only they, has its row here";
    const auto rows = DocumentedBounds();
    ASSERT_EQ(rows.size(), bounds.size()) << "a bound in the table or in the server that the other has not";
    const std::regex range(R"((\d+) to (\d+))");
    for (const auto& named : bounds) {
        const std::string& name = named.first;
        const Bound& bound = named.second;
        const auto row = rows.find(name);
        ASSERT_NE(row, rows.end()) << name;
        const auto& [value, documented_range] = row->second;
        if (!bound.get) {
            EXPECT_EQ(value, bound.value) << name;
            EXPECT_EQ(documented_range, "fixed") << name;
            continue;
        }
        EXPECT_EQ(value, std::to_string(bound.get(defaults)) + bound.value) << name;
        std::smatch ends;
        ASSERT_TRUE(std::regex_match(documented_range, ends, range)) << name << ": " << documented_range;
        const auto parsed = [&](std::uint64_t number) {
            return bound.get(naro::Settings::Parse("{\"" + name + "\":" + std::to_string(number) + "}").bounds);
        };
        const std::uint64_t low = std::stoull(ends[1]);
        const std::uint64_t high = std::stoull(ends[2]);
        EXPECT_EQ(parsed(low), low) << name;
        EXPECT_EQ(parsed(high), high) << name;
        EXPECT_THROW(parsed(high + 1), std::invalid_argument) << name;
        if (low > 0) {
            EXPECT_THROW(parsed(low - 1), std::invalid_argument) << name;
        }
    }
}

}  // namespace
