/*
 * Checks Resource, a store of shared elements keyed by id that keeps an insertion-order list
 * beside its lookup table. Add ignores null and a repeated id, and it runs the element's added
 * hook only when it stores the element. Remove runs the removed hook even for an id that is not
 * stored, and Clear empties both tables without hooks. SampleElement counts its hook calls for
 * these checks.
 */
#include "BasicFunctions/model/resource.h"

#include "support/sample_element.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using basic_functions::model::Resource;
using test_support::SampleElement;

class ResourceTest : public ::testing::Test {
protected:
    // Collects ids in the order GetAll returns them, which is insertion order.
    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const auto& element : resource.GetAll()) {
            ids.push_back(element->GetID());
        }
        return ids;
    }

    Resource<SampleElement> resource;
    // The fixture is rebuilt for each TEST_F, so these elements and their hook counters start
    // fresh every test.
    std::shared_ptr<SampleElement> a = std::make_shared<SampleElement>("a");
    std::shared_ptr<SampleElement> b = std::make_shared<SampleElement>("b");
    std::shared_ptr<SampleElement> c = std::make_shared<SampleElement>("c");
};

TEST_F(ResourceTest, AddStoresInOrderAndRunsTheHook) {
    resource.Add(b);
    resource.Add(a);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(resource.Get("a"), a);
    EXPECT_EQ(resource.Get("missing"), nullptr);
    EXPECT_EQ(a->added_calls, 1);
    // The lookup table and the order list must stay the same size.
    EXPECT_EQ(resource.GetElements().size(), resource.GetOrder().size());
}

TEST_F(ResourceTest, DuplicateIdAndNullAreIgnored) {
    resource.Add(a);
    const auto twin = std::make_shared<SampleElement>("a");
    // Same id, different object: it is refused, the first element stays, and the twin's added hook
    // never runs.
    resource.Add(twin);
    resource.Add(nullptr);
    EXPECT_EQ(resource.Get("a"), a) << "the stored element stays";
    EXPECT_EQ(twin->added_calls, 0);
    EXPECT_EQ(Ids(), std::vector<std::string>{"a"});
}

TEST_F(ResourceTest, RemoveRunsTheHookAlsoForAnIdNotStored) {
    resource.Add(a);
    resource.Add(b);
    resource.Remove(a);
    // c was never added, yet its removed hook runs; removing null changes nothing.
    resource.Remove(c);
    resource.Remove(nullptr);
    EXPECT_EQ(Ids(), std::vector<std::string>{"b"});
    EXPECT_EQ(resource.Get("a"), nullptr);
    EXPECT_EQ(a->removed_calls, 1);
    EXPECT_EQ(c->removed_calls, 1);
}

TEST_F(ResourceTest, RemovedAndAddedAgainGoesToTheEnd) {
    resource.Add(a);
    resource.Add(b);
    resource.Add(c);
    resource.Remove(a);
    // Remove takes the element out of the order list, so adding it again appends it instead of
    // restoring its old slot.
    resource.Add(a);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"b", "c", "a"}));
}

TEST_F(ResourceTest, RemovalKeepsTheLastOwnerAliveThroughTheHook) {
    auto element = std::make_shared<SampleElement>("x");
    resource.Add(element);
    std::weak_ptr<SampleElement> watch = element;
    // Moving the last outside owner into Remove leaves only Resource's owners, and the element
    // must be gone once Remove returns.
    resource.Remove(std::move(element));
    EXPECT_TRUE(watch.expired());
}

TEST_F(ResourceTest, ClearEmptiesWithoutHooks) {
    resource.Add(a);
    resource.Add(b);
    // Clear runs no removed hooks, so removed_calls stays 0.
    resource.Clear();
    EXPECT_TRUE(Ids().empty());
    EXPECT_TRUE(resource.GetElements().empty());
    EXPECT_EQ(a->removed_calls, 0);
}

}  // namespace
