#include "naro/bounds.h"

#include "naro/settings.h"
#include "support/declared_members.h"
#include "support/docs_table.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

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
    const auto rows = test_support::DocsTableRows(ZUL_REST_DOC, "## Bounds");
    EXPECT_EQ(test_support::MissingRows(rows, bounds), "") << ZUL_REST_DOC << ", \"## Bounds\"";
    const std::regex range(R"((\d+) to (\d+))");
    for (const auto& named : bounds) {
        const std::string& name = named.first;
        const Bound& bound = named.second;
        const auto row = rows.find(name);
        if (row == rows.end()) {
            continue;  // named above
        }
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

// A row missing from either side is named, however many entries there are:
// GoogleTest prints a map of more than 32 cut short.
TEST(BoundsTest, ARowMissingFromEitherSideIsNamedAmongMany) {
    std::map<std::string, int> listed;
    for (int i = 10; i < 50; ++i) {
        listed["bound_" + std::to_string(i)] = i;
    }
    auto documented = listed;
    documented.erase("bound_45");
    documented["bound_99"] = 99;
    EXPECT_EQ(test_support::MissingRows(documented, listed),
              "`bound_45`: in the code's list, but no row of the docs\n"
              "`bound_99`: a row of the docs, but not in the code's list\n");
    EXPECT_EQ(test_support::MissingRows(listed, listed), "");
}

}  // namespace
