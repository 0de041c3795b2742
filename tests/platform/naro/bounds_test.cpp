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

std::uint64_t Number(std::size_t value) {
    return value;
}

std::uint64_t Number(std::chrono::milliseconds time) {
    return static_cast<std::uint64_t>(time.count());
}

/// A value as the docs give it, by the unit of its entry.
std::string Shown(const std::string& unit, std::uint64_t value) {
    return std::to_string(value) + (unit == "bytes" ? " bytes" : unit == "duration" ? " ms" : "");
}

// The table the reader gets holds every bound the server has, with its value
// and the range its configuration key takes: each entry of the list that the
// struct is made of, and nothing besides.
TEST(BoundsTest, TheDocsTableGivesEveryBoundWithItsValueAndRange) {
    using Get = std::function<std::uint64_t(const naro::Bounds&)>;
    struct Bound {
        Get get;  // none: a constant
        std::string value;
        std::uint64_t low;
        std::uint64_t high;
    };
    const naro::Bounds defaults;
    const std::map<std::string, Bound> bounds{
#define NARO_BOUND(unit, type, member, value, key, lowest, highest)                                          \
    {key,                                                                                                    \
     {[](const naro::Bounds& b) { return Number(b.member); }, Shown(#unit, Number(defaults.member)), lowest, \
      highest}},
#define NARO_FIXED_BOUND(unit, type, member, value) \
    {#member, {nullptr, Shown(#unit, Number(naro::Bounds::member)), 0, 0}},
#include "naro/bounds_list.h"
#undef NARO_BOUND
#undef NARO_FIXED_BOUND
    };
    EXPECT_EQ(test_support::DeclaredBesideList(ZUL_BOUNDS_HEADER, "Bounds"), "")
        << "declare each bound of naro::Bounds as an entry of naro/bounds_list.h, not in the struct";
    const auto rows = DocumentedBounds();
    ASSERT_EQ(rows.size(), bounds.size()) << "a bound in the table or in the server that the other has not";
    const std::regex range(R"((\d+) to (\d+))");
    for (const auto& named : bounds) {
        const std::string& name = named.first;
        const Bound& bound = named.second;
        const auto row = rows.find(name);
        ASSERT_NE(row, rows.end()) << name;
        const auto& [value, documented_range] = row->second;
        EXPECT_EQ(value, bound.value) << name;
        if (!bound.get) {
            EXPECT_EQ(documented_range, "fixed") << name;
            continue;
        }
        std::smatch ends;
        ASSERT_TRUE(std::regex_match(documented_range, ends, range)) << name << ": " << documented_range;
        EXPECT_EQ(std::stoull(ends[1]), bound.low) << name;
        EXPECT_EQ(std::stoull(ends[2]), bound.high) << name;
        const auto parsed = [&](std::uint64_t number) {
            return bound.get(naro::Settings::Parse("{\"" + name + "\":" + std::to_string(number) + "}").bounds);
        };
        EXPECT_EQ(parsed(bound.low), bound.low) << name;
        EXPECT_EQ(parsed(bound.high), bound.high) << name;
        EXPECT_THROW(parsed(bound.high + 1), std::invalid_argument) << name;
        if (bound.low > 0) {
            EXPECT_THROW(parsed(bound.low - 1), std::invalid_argument) << name;
        }
    }
}

}  // namespace
