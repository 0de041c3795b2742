#ifndef ZUL_TEST_SUPPORT_SERVED_DOCUMENTS_H
#define ZUL_TEST_SUPPORT_SERVED_DOCUMENTS_H

// Checks of the JSON documents a REST service serves as stored text: the
// service's document first, then one per resource in the service's order.

#include <cstddef>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct ExpectedDocument {
    const char* name;
    std::size_t bytes;
    std::size_t euro_signs;
};

inline std::size_t CountOf(std::string_view text, std::string_view part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Names, byte lengths and euro signs (U+20AC as UTF-8) as expected; each text
// one line of JSON; each resource document one member named after the
// resource; the service document the resource documents' members, joined
// with ", " inside "resources", in the same order.
template <typename Table>
void ExpectServedDocuments(const Table& table, const std::vector<ExpectedDocument>& expected) {
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string_view text = table[i].text;
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(table[i].name, expected[i].name);
        EXPECT_EQ(text.size(), expected[i].bytes);
        EXPECT_EQ(CountOf(text, "\xE2\x82\xAC"), expected[i].euro_signs);
        EXPECT_EQ(text.find_first_of("\n\r\\"), std::string_view::npos);
        ASSERT_TRUE(nlohmann::ordered_json::accept(text));
    }

    const auto service = nlohmann::ordered_json::parse(table[0].text);
    EXPECT_EQ(service.at("name"), std::string(table[0].name));
    std::string members;
    std::vector<std::string> names;
    for (std::size_t i = 1; i < table.size(); ++i) {
        const std::string_view text = table[i].text;
        const auto resource = nlohmann::ordered_json::parse(text);
        ASSERT_EQ(resource.size(), 1u);
        ASSERT_TRUE(resource.contains(std::string(table[i].name)));
        names.push_back(resource.begin().key());
        members += (i > 1 ? ", " : "");
        members += text.substr(1, text.size() - 2);
    }
    std::vector<std::string> listed;
    for (const auto& item : service.at("resources").items()) {
        listed.push_back(item.key());
    }
    EXPECT_EQ(listed, names);
    EXPECT_NE(std::string_view(table[0].text).find("\"resources\": {" + members + "}"), std::string_view::npos);
}

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_SERVED_DOCUMENTS_H
