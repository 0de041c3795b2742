/*
 * Tests naro objects built from the test tree: their identity, parent links, and stored object
 * with its JSON text. It checks that updates merge fields by name. A transaction publishes its
 * changes only at Commit and drops them when destroyed without one. Two threaded tests set fields
 * while a reader thread takes snapshots, to check that no snapshot is torn and that the cached
 * text always matches its own object. The last test covers how a server resource adds, finds and
 * removes elements by UUID.
 */
#include "naro/base_x_object.h"

#include "ara/rest/serialize/json_serializer.h"
#include "naro_fixture.h"
#include "posix/named_thread.h"

#include <atomic>
#include <cctype>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Serializes the element's stored object afresh; tests compare the cached text against it.
std::string Json(const naro::BaseType& object) {
    return ara::rest::serialize::JSONSerializer().Serialize(*object.GetOGM());
}

TEST(BaseXObjectTest, IdentityAndStoredObject) {
    naro_test::TestTree tree;
    auto& element = *tree.elements[0];
    // The first element of the tree is expected to carry the name-based UUID made from "a", its
    // value.
    const std::string uuid = ara::rest::Uuid::MakeV5("a").ToString();
    EXPECT_EQ(element.GetUuid().ToString(), uuid);
    // ToString(false) gives just the path: the collection's path followed by the UUID.
    EXPECT_EQ(element.GetUri().ToString(false), "/S/items/" + uuid);
    EXPECT_EQ(element.GetName(), "TestObject");
    EXPECT_EQ(Json(element),
              R"({"id":")" + uuid + R"(","name":"TestObject","uri":"/S/items/)" + uuid + R"(","value":"a"})");
    EXPECT_FALSE(element.IsNew()) << "added to a resource";
    EXPECT_EQ(element.GetParent(), tree.resource);
    EXPECT_EQ(tree.resource->GetParent(), tree.service);

    // Made outside any resource, so it counts as new and has no parent.
    naro_test::CountingElement loose("/S/items", "loose");
    EXPECT_TRUE(loose.IsNew());
    EXPECT_EQ(loose.GetParent(), nullptr);
    EXPECT_FALSE(tree.resource->GetPostRemoveCallback());
}

TEST(BaseXObjectTest, UpdateMergesByNameAndRemoveFieldDropsAll) {
    naro_test::CountingElement element("/S/items", "a");
    // "value" is replaced and "extra", a nested array, is added after the fields already present.
    const auto update = ara::rest::serialize::JSONSerializer().Deserialize(R"({"value":"b","extra":[1,{"x":2}]})");
    element.Update(*update);
    EXPECT_NE(Json(element).find(R"("value":"b","extra":[1,{"x":2}]})"), std::string::npos) << Json(element);
    // Removal is true only while the field exists.
    EXPECT_TRUE(element.RemoveField("extra"));
    EXPECT_FALSE(element.RemoveField("extra"));
    EXPECT_FALSE(element.HasField("extra"));
    EXPECT_TRUE(element.HasField("id"));
}

TEST(BaseXObjectTest, TransactionPublishesAllChangesAtOnce) {
    naro_test::CountingElement element("/S/items", "a");
    element.SetFieldValue("x", ara::rest::ogm::Int(0));
    element.SetFieldValue("y", ara::rest::ogm::Int(0));

    // The reader counts each snapshot whose x and y differ.
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    posix::NamedThread reader("reader", [&] {
        while (!done) {
            const auto object = element.GetOGM();
            if (ara::rest::ogm::Get<ara::rest::ogm::Int>(*object, "x").GetValue() !=
                ara::rest::ogm::Get<ara::rest::ogm::Int>(*object, "y").GetValue()) {
                ++torn;
            }
        }
    });
    for (std::int64_t i = 1; i <= 2000; ++i) {
        // Inside a transaction, y is removed and set again. A reader sees only the committed
        // object, never x ahead of y or y missing.
        auto transaction = element.BeginTransaction(false);
        element.SetFieldValue("x", ara::rest::ogm::Int(i));
        element.RemoveField("y");
        element.SetFieldValue("y", ara::rest::ogm::Int(i));
        transaction->Commit();
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
    // The last commit is the one left published.
    EXPECT_EQ(ara::rest::ogm::Get<ara::rest::ogm::Int>(*element.GetOGM(), "y").GetValue(), 2000);

    {
        // Destroyed without Commit, so its removal never takes effect.
        auto dropped = element.BeginTransaction(false);
        element.RemoveField("x");
        EXPECT_TRUE(element.HasField("x")) << "not visible before Commit";
    }
    EXPECT_TRUE(element.HasField("x")) << "dropped without Commit";
}

// The text is kept per stored object: a reader filling it for an object
// replaced meanwhile must not leave that old text behind.
TEST(BaseXObjectTest, StoredTextFollowsEveryPublishedObject) {
    naro_test::CountingElement element("/S/items", "a");
    element.SetFieldValue("x", ara::rest::ogm::Int(0));
    // The text is a shared pointer to a string, made once for each stored object and kept with it.
    const auto first = element.GetOGMText();
    EXPECT_EQ(*first, Json(element));
    // The same pointer on the second call shows that no new text was made.
    EXPECT_EQ(element.GetOGMText(), first) << "written once";

    std::atomic<bool> done{false};
    // This reader keeps filling the text while the loop publishes, so a text made for a replaced
    // object could race with the new one.
    posix::NamedThread reader("reader", [&] {
        while (!done) {
            element.GetOGMText();
        }
    });
    for (std::int64_t i = 1; i <= 2000; ++i) {
        // Even steps publish through a transaction and odd steps directly, so both ways of
        // publishing are covered.
        if (i % 2 == 0) {
            auto transaction = element.BeginTransaction(false);
            element.SetFieldValue("x", ara::rest::ogm::Int(i));
            transaction->Commit();
        } else {
            element.SetFieldValue("x", ara::rest::ogm::Int(i));
        }
    }
    done = true;
    reader.join();
    EXPECT_NE(element.GetOGMText()->find(R"("x":2000)"), std::string::npos) << *element.GetOGMText();
    EXPECT_EQ(*element.GetOGMText(), Json(element));
    // A text already handed out keeps the object it was made for.
    EXPECT_NE(first->find(R"("x":0)"), std::string::npos) << "an old text stays as it was: " << *first;

    {
        auto dropped = element.BeginTransaction(false);
        element.SetFieldValue("x", ara::rest::ogm::Int(-1));
    }
    EXPECT_EQ(*element.GetOGMText(), Json(element)) << "a dropped transaction keeps the text";
}

TEST(ServerResourceTest, AddReplacesSameUuidAndRemoveOfAbsentChangesNothing) {
    naro_test::TestTree tree;
    // "b" gives the same UUID as the tree's second element, so Add replaces it in place: the size
    // stays 3 and index 1 holds the new one.
    auto again = std::make_shared<naro_test::CountingElement>("/S/items", "b");
    tree.resource->Add(again);
    ASSERT_EQ(tree.resource->GetSize(), 3u);
    EXPECT_EQ(tree.resource->GetElements()[1], again);
    EXPECT_EQ(tree.resource->FindByUuid(again->GetUuid().ToString()), again);
    // A partial UUID finds nothing; lookup needs the whole text.
    EXPECT_EQ(tree.resource->FindByUuid(again->GetUuid().ToString().substr(1)), nullptr);
    std::string upper = again->GetUuid().ToString();
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_EQ(tree.resource->FindByUuid(upper), again) << "one UUID, whatever the case of its text";

    // Removing a UUID that is absent reports false and leaves the size as it was.
    EXPECT_FALSE(tree.resource->Remove(ara::rest::Uuid::MakeV5("z")));
    EXPECT_TRUE(tree.resource->Remove(again->GetUuid()));
    EXPECT_EQ(tree.resource->GetSize(), 2u);
    tree.resource->Clear();
    EXPECT_EQ(tree.resource->GetSize(), 0u);
}

}  // namespace
