#ifndef ZUL_TEST_SUPPORT_DOCS_TABLE_H
#define ZUL_TEST_SUPPORT_DOCS_TABLE_H

#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <utility>

namespace test_support {

/// The rows of the table under `heading` ("## Bounds") of the Markdown file
/// at `path` whose first cell is a `key`: key, then the second and third
/// cells.
inline std::map<std::string, std::pair<std::string, std::string>> DocsTableRows(const std::string& path,
                                                                                const std::string& heading) {
    std::ifstream doc(path);
    std::map<std::string, std::pair<std::string, std::string>> rows;
    const std::regex row(R"(^\| `([a-z_]+)` \| ([^|]+) \| ([^|]+) \|)");
    std::string line;
    std::smatch match;
    bool in_section = false;
    while (std::getline(doc, line)) {
        if (line.rfind("## ", 0) == 0) {
            in_section = line == heading;
        } else if (in_section && std::regex_search(line, match, row)) {
            rows[match[1]] = {match[2], match[3]};
        }
    }
    return rows;
}

/// The keys that a table of the docs (`rows`) and the list in the code it
/// follows (`entries`) do not share, a line each, empty when they hold the
/// same: what a failing comparison names, where printing both maps cuts each
/// short after 32 entries.
template <typename Rows, typename Entries>
std::string MissingRows(const Rows& rows, const Entries& entries) {
    std::string missing;
    for (const auto& entry : entries) {
        if (rows.count(entry.first) == 0) {
            missing += "`" + entry.first + "`: in the code's list, but no row of the docs\n";
        }
    }
    for (const auto& row : rows) {
        if (entries.count(row.first) == 0) {
            missing += "`" + row.first + "`: a row of the docs, but not in the code's list\n";
        }
    }
    return missing;
}

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_DOCS_TABLE_H
