/*
 * Checks two helpers of the object mapping. CollectStrings gathers every string inside an ogm
 * array depth-first, and LastSegment takes the id from a URI or from bare id text.
 */
#include "Adapter/naro/naro_object_mapping.h"

#include "ara/rest/allocator.h"
#include "ara/rest/ogm/array.h"
#include "ara/rest/ogm/object.h"
#include "ara/rest/ogm/value.h"
#include "ara/rest/serialize/json_serializer.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace ogm = ara::rest::ogm;
using adapter::naro::mapping::CollectStrings;
using adapter::naro::mapping::LastSegment;

// Numbers, booleans, null and empty objects add nothing; strings inside nested arrays and object
// fields are taken in document order.
TEST(NaroObjectMappingTest, CollectsEveryTextDepthFirst) {
    const struct {
        const char* array;
        std::vector<std::string> texts;
    } cases[] = {
        {R"([])", {}},
        {R"(["a","b","a"])", {"a", "b", "a"}},
        {R"([1, true, null, 2.5, {}])", {}},
        // A reference form as a read returns it: every field's text counts.
        {R"([{"id":"x","name":"ChargingTimerObject","uri":"/p/x"},"y"])", {"x", "ChargingTimerObject", "/p/x", "y"}},
        {R"([["a",["b",3]],"c",{"k":["d",{"m":"e"}],"n":"f"},"g"])", {"a", "b", "c", "d", "e", "f", "g"}},
    };
    const ara::rest::serialize::JSONSerializer reader;
    for (const auto& c : cases) {
        // Each array is parsed under a list field of an object and fetched back with ogm::Get.
        const auto request = reader.Deserialize(std::string(R"({"list":)") + c.array + "}");
        EXPECT_EQ(CollectStrings(ogm::Get<ogm::Array>(*request, "list")), c.texts) << c.array;
    }
}

// Far deeper than any stack could follow by recursion.
TEST(NaroObjectMappingTest, DeepNestingIsWalkedWithoutRecursion) {
    // A million nested arrays with one string at the bottom; levels keeps a raw pointer to each
    // level so the graph can be taken apart afterwards.
    constexpr std::size_t kDepth = 1000000;
    ara::rest::Allocator* const allocator = ara::rest::GetDefaultAllocator();
    ogm::Array root;
    std::vector<ogm::Array*> levels;
    levels.reserve(kDepth);
    ogm::Array* current = &root;
    for (std::size_t depth = 0; depth < kDepth; ++depth) {
        auto inner = ara::rest::MakePointer<ogm::Array>(allocator);
        ogm::Array* const next = inner.get();
        // The raw pointer is taken before Append, which receives the owning pointer by move.
        current->Append(std::move(inner));
        levels.push_back(next);
        current = next;
    }
    current->Append(ara::rest::MakePointer<ogm::String>(allocator, "/deep/id"));

    // The single string is found below every level.
    EXPECT_EQ(CollectStrings(root), std::vector<std::string>{"/deep/id"});

    // The graph's own destruction recurses: take it apart from the inside.
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
        (*level)->Clear();
    }
}

// The id is everything after the last slash, the whole text when there is no slash, and empty when
// the text ends in a slash or is empty.
TEST(NaroObjectMappingTest, IdIsTheTextAfterTheLastSlash) {
    const struct {
        const char* text;
        const char* id;
    } cases[] = {
        {"/ChargingManagementExtended/chargingTimers/0a1b", "0a1b"},
        {"0a1b", "0a1b"},
        {"http://elsewhere/x/0a1b", "0a1b"},
        {"/ChargingManagementExtended/chargingTimers/", ""},
        {"", ""},
        {"/", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LastSegment(c.text), c.id) << c.text;
    }
}

}  // namespace
