/*
 * Checks that ChargingManagementExtendedResourceManager keeps one separate element collection per
 * element type, reached through GetResource<T> on both const and non-const managers. Clear empties
 * every collection but does not notify the elements' own observers.
 */
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_resource_manager.h"

#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"
#include "BasicFunctions/model/element_observer_reference.h"

#include <gtest/gtest.h>
#include <memory>

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

struct Resources : ChargingManagementExtendedResourceManager {};

TEST(ResourceManagerTest, OneCollectionPerType) {
    Resources resources;
    resources.GetResource<SwitchControlElement>().Add(std::make_shared<SwitchControlElement>("s"));
    resources.GetResource<ValueControlElement>().Add(std::make_shared<ValueControlElement>("v"));

    // Reading through a const reference tests the const overload of GetResource.
    const Resources& view = resources;
    EXPECT_NE(view.GetResource<SwitchControlElement>().Get("s"), nullptr);
    // The id "s" exists only in the switch collection, so the value collection does not find it.
    EXPECT_EQ(view.GetResource<ValueControlElement>().Get("s"), nullptr);
    EXPECT_NE(view.GetResource<ValueControlElement>().Get("v"), nullptr);
    // A type to which nothing was added still has a collection, with an empty order.
    EXPECT_TRUE(view.GetResource<ValueIndicationElement>().GetOrder().empty());
}

TEST(ResourceManagerTest, ClearEmptiesIdsAndElementsWithoutTouchingNotifications) {
    Resources resources;
    auto element = std::make_shared<SwitchControlElement>("s");
    int notifications = 0;
    // The registration is kept for the whole test, so the observer stays attached while Clear
    // runs.
    const auto registration = element->RegisterObserver([&](const std::string&) { ++notifications; });
    resources.GetResource<SwitchControlElement>().Add(element);
    resources.GetResource<ValueIndicationElement>().Add(std::make_shared<ValueIndicationElement>("i"));

    resources.Clear();

    EXPECT_TRUE(resources.GetResource<SwitchControlElement>().GetOrder().empty());
    EXPECT_TRUE(resources.GetResource<SwitchControlElement>().GetElements().empty());
    EXPECT_TRUE(resources.GetResource<ValueIndicationElement>().GetOrder().empty());
    // A count of 1 means only the local `element` still shares ownership after Clear.
    EXPECT_EQ(element.use_count(), 1) << "the collection let go of it";
    EXPECT_EQ(notifications, 0);
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
