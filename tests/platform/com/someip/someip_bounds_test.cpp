/*
 * Checks that the docs' table of bounds gives every entry of the bounds list with the value the
 * struct holds, printed the way the docs print it, and that the struct declares nothing outside
 * that list. The list header is expanded through two macros into a name-to-text map, and each
 * entry's unit token picks a `Shown_` formatter by token pasting. The docs are scanned line by
 * line for table rows. A second test drives `DeclaredBesideList` over temporary headers.
 */
#include "com/someip/someip_bounds.h"

#include "support/declared_members.h"
#include "support/docs_table.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace someip_bounds_test {

using ac::com::someip::Someip_bounds;

// Puts a comma before every third digit from the right, so 1234567 becomes "1,234,567".
std::string Count(std::size_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return digits;
}

std::string Size(std::size_t bytes) {
    constexpr std::size_t kib = 1024;
    // The largest whole unit wins: 2097152 gives "2 MiB", 3072 gives "3 KiB", 1500 gives "1,500
    // bytes"; zero counts as whole MiB.
    if (bytes % (kib * kib) == 0) {
        return Count(bytes / (kib * kib)) + " MiB";
    }
    return bytes % kib == 0 ? Count(bytes / kib) + " KiB" : Count(bytes) + " bytes";
}

template <typename Duration>
std::string Span(Duration duration) {
    // Rounds down to whole milliseconds; 2000 ms prints as "2 s", but 1500 ms prints as "1500 ms",
    // with no comma.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

/// A rate as the docs give it: "16, then 16 a second".
std::string Rate_text(const ac::com::someip::Rate& rate) {
    // The per-second figure is how many periods fit in one second, rounded down; a period of 62.5
    // ms gives 16.
    return Count(rate.burst) + ", then " + Count(static_cast<std::size_t>(std::chrono::seconds(1) / rate.period)) +
           " a second";
}

/// The rows of the table of bounds in the docs: name, value.
std::map<std::string, std::string> DocumentedBounds() {
    std::ifstream doc(ZUL_WIRE_DOC);
    std::map<std::string, std::string> rows;
    // Captures a name of lowercase letters and underscores, and the cell after it minus the single
    // space before the closing pipe; a later row of the same name overwrites an earlier one.
    const std::regex row(R"(^\| `([a-z_]+)` \| ([^|]+) \|)");
    std::string line;
    std::smatch match;
    while (std::getline(doc, line)) {
        if (std::regex_search(line, match, row)) {
            rows[match[1]] = match[2];
        }
    }
    return rows;
}

/// A value as the docs give it, by the unit of its entry.
std::string Shown_count(std::size_t value) {
    // These names match the unit tokens of the list, which `Shown_##unit` pastes together.
    return Count(value);
}

std::string Shown_bytes(std::size_t value) {
    return Size(value);
}

template <typename Duration>
std::string Shown_duration(Duration duration) {
    return Span(duration);
}

std::string Shown_rate(const ac::com::someip::Rate& rate) {
    return Rate_text(rate);
}

/// "32 KiB, then 32 KiB a second".
std::string Shown_byte_rate(const ac::com::someip::Byte_rate& rate) {
    // Scales the burst to one second: 16384 bytes within 500 ms gives 32768, shown as "32 KiB";
    // fractions are dropped.
    const double per_second =
        static_cast<double>(rate.bytes) * (std::chrono::duration<double>(std::chrono::seconds(1)) / rate.within);
    return Size(rate.bytes) + ", then " + Size(static_cast<std::size_t>(per_second)) + " a second";
}

// Every entry of the list that the struct is made of has its row in the docs
// with its value, and the struct declares nothing besides.
TEST(SomeipBoundsTest, TheDocsTableGivesEveryBoundWithItsValue) {
    using B = Someip_bounds;
    const std::map<std::string, std::string> bounds = {
#define AC_SOMEIP_BOUND(unit, type, name, value) {#name, Shown_##unit(B::name)},
#define AC_SOMEIP_BOUND_OF(unit, name, parameter, expression, shown_for) {#name, Shown_##unit(B::name(B::shown_for))},
#include "com/someip/someip_bounds_list.h"
#undef AC_SOMEIP_BOUND
#undef AC_SOMEIP_BOUND_OF
    };
    EXPECT_EQ(test_support::DeclaredBesideList(ZUL_BOUNDS_HEADER, "Someip_bounds"), "")
        << "declare each bound of Someip_bounds as an entry of com/someip/someip_bounds_list.h, not in the struct";
    const auto rows = DocumentedBounds();
    EXPECT_EQ(test_support::MissingRows(rows, bounds), "") << ZUL_WIRE_DOC;
    // Names without a row are already reported by `MissingRows`, so only found rows are compared.
    for (const auto& [name, value] : bounds) {
        const auto row = rows.find(name);
        if (row != rows.end()) {
            EXPECT_EQ(row->second, value) << name << " in " << ZUL_WIRE_DOC;
        }
    }
}

// A member declared beside the list shows in any form; the list's own lines,
// comments and literals do not.
TEST(SomeipBoundsTest, DeclaredBesideListShowsAMemberInAnyForm) {
    // The process id keeps runs in parallel from writing the same file.
    const std::string path = testing::TempDir() + "declared_beside_" + std::to_string(::getpid()) + ".h";
    const std::string list =
        "#define BOUND(unit, type, name, value) \\\n    static constexpr type name{value};\n"
        "#include \"bounds_list.h\"  // the list\n#undef BOUND\n";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"    /// int commented_out{1}; const char* c = \"}\";\n", ""},
        {"    std::chrono::milliseconds body_timeout{10000}, write_timeout{10000};\n",
         "std::chrono::milliseconds body_timeout{10000}, write_timeout{10000};"},
        {"    static constexpr std::size_t function(std::size_t n) { return n / 8; }\n",
         "static constexpr std::size_t function(std::size_t n) { return n / 8; }"},
        {"    struct Nested { int inner; };\n", "struct Nested { int inner; };"},
    };
    for (const auto& [beside, shown] : cases) {
        // A struct before the one asked for checks that only the named struct is read.
        std::ofstream(path) << "struct Other { int not_this; };\nstruct Listed {\n" << list << beside << "};\n";
        EXPECT_EQ(test_support::DeclaredBesideList(path, "Listed"), shown) << beside;
    }
    // A struct absent from the file is an error, not an empty result.
    EXPECT_THROW(test_support::DeclaredBesideList(path, "Missing"), std::runtime_error);
    std::remove(path.c_str());
}

}  // namespace someip_bounds_test
