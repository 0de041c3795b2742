// The field table of element classes: the guard that stops a build when a
// field of `Values` is left out of `Fields()`, and the comparison of fields
// that hold shared elements.

#include "BasicFunctions/model/element_properties.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace basic_functions {
namespace model {
namespace {

// Property numbers for the test classes below, starting at 1 and stored as 64-bit values.
enum class Property : std::uint64_t { count = 1, name = 2, tags = 3, peer = 4, level = 5 };
enum class Level : int { low = 0, high = 1 };

// Fields() lists all five members, one of each kind: integer, string, vector, shared pointer and
// enum.
struct Listed {
    long count = 0;
    std::string name{};
    std::vector<std::string> tags{};
    std::shared_ptr<int> peer{};
    Level level = Level::high;

    static auto Fields() {
        return std::make_tuple(Field(Property::count, &Listed::count), Field(Property::name, &Listed::name),
                               Field(Property::tags, &Listed::tags), Field(Property::peer, &Listed::peer),
                               Field(Property::level, &Listed::level));
    }
};

// Leaves flag out of Fields(), which is the case the build guard has to catch.
struct OneLeftOut {
    long count = 0;
    std::string name{};
    bool flag = false;

    static auto Fields() {
        return std::make_tuple(Field(Property::count, &OneLeftOut::count), Field(Property::name, &OneLeftOut::name));
    }
};

// These checks run at compile time, so a wrong count or a missed field stops the build instead of
// failing a test.
static_assert(field_detail::FieldCount<Listed>() == 5, "counts fields of every kind");
static_assert(field_detail::ListsEveryField<Listed>(), "a complete table passes");
static_assert(!field_detail::ListsEveryField<OneLeftOut>(), "a field left out of the table is caught");

TEST(ElementPropertiesTest, SameFieldsComparesSharedElementsByValue) {
    Listed a;
    Listed b;
    EXPECT_TRUE(SameFields(a, b));
    // A present peer against a null one compares unequal, while two null peers compared equal just
    // above.
    a.peer = std::make_shared<int>(7);
    EXPECT_FALSE(SameFields(a, b)) << "one missing, one present";
    // Two separate shared_ptr objects that both hold 7 compare equal, because the pointees are
    // compared and not the pointers.
    b.peer = std::make_shared<int>(7);
    EXPECT_TRUE(SameFields(a, b)) << "two objects of equal value";
    b.peer = std::make_shared<int>(8);
    EXPECT_FALSE(SameFields(a, b));
    // Sharing a's peer makes every field except level equal, so the failure below can only come
    // from level.
    b.peer = a.peer;
    b.level = Level::low;
    EXPECT_FALSE(SameFields(a, b)) << "the last field counts too";
}

TEST(ElementPropertiesTest, SameFieldComparesListsOfSharedElementsByValue) {
    using List = std::vector<std::shared_ptr<int>>;
    // Lists are compared element by element through their pointees, so order, length and a null
    // entry all count.
    const List one{std::make_shared<int>(1), std::make_shared<int>(2)};
    EXPECT_TRUE(SameField(one, List{std::make_shared<int>(1), std::make_shared<int>(2)}));
    EXPECT_FALSE(SameField(one, List{std::make_shared<int>(2), std::make_shared<int>(1)})) << "order counts";
    EXPECT_FALSE(SameField(one, List{std::make_shared<int>(1)}));
    EXPECT_FALSE(SameField(one, List{std::make_shared<int>(1), nullptr}));
}

}  // namespace
}  // namespace model
}  // namespace basic_functions
