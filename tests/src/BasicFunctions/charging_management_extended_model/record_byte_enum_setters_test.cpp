// The by-value setters of enumerated properties that take values outside
// their tables keep to what a stored record can hold: one byte.

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_schema.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"
#include "BasicFunctions/model/input_stream.h"
#include "BasicFunctions/model/output_stream.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {
namespace {

// One setter: set(element, number) stores the number as the enumeration,
// get reads it back as a number; property is its flag bit.
struct EnumSetter {
    // Label for SCOPED_TRACE, so a failure names the property.
    const char* name;
    // Builds a fresh element of the owning type, with ID e, as a shared pointer so it can be cast
    // back to its type and serialized.
    std::function<std::shared_ptr<model::Element>()> make;
    // Returns the setter's bool; the int is cast to the enumeration with no range check here, so
    // range handling is left to the setter.
    std::function<bool(model::Element&, int)> set;
    // Reads the stored enumeration back as an int; the refusal case below expects 0 from an
    // element that was never set.
    std::function<int(const model::Element&)> get;
    unsigned char property;
};

// Wraps one element type's by-value enumeration setter and getter into an EnumSetter. T fixes the
// cast from the base element and E the enumeration, so element types of different kinds can share
// one loop.
template <typename T, typename E>
EnumSetter Setter(const char* name, typename T::Property property, bool (T::*set)(E), E (T::*get)() const) {
    return {
        name, [] { return std::make_shared<T>("e"); },
        [set](model::Element& element, int value) { return (static_cast<T&>(element).*set)(static_cast<E>(value)); },
        [get](const model::Element& element) { return static_cast<int>((static_cast<const T&>(element).*get)()); },
        static_cast<unsigned char>(property)};
}

// One entry per by-value enumeration setter under check; ValueControlElement appears twice, once
// for its restriction reason and once for its distance unit.
std::vector<EnumSetter> Setters() {
    return {
        Setter<ChargingProfileElement, ChargingProfileElement::RestrictionReason>(
            "profile restrictionReason", ChargingProfileElement::Property::restrictionReason,
            &ChargingProfileElement::SetRestrictionReason, &ChargingProfileElement::GetRestrictionReason),
        Setter<ChargingTimerElement, ChargingTimerElement::RestrictionReason>(
            "timer restrictionReason", ChargingTimerElement::Property::restrictionReason,
            &ChargingTimerElement::SetRestrictionReason, &ChargingTimerElement::GetRestrictionReason),
        Setter<NextChargingTimerElement, NextChargingTimerElement::TargetReachable>(
            "targetReachable", NextChargingTimerElement::Property::targetReachable,
            &NextChargingTimerElement::SetTargetReachable, &NextChargingTimerElement::GetTargetReachable),
        Setter<ResetToFactoryDataElement, ResetToFactoryDataElement::ResetToFactoryData>(
            "resetToFactoryData", ResetToFactoryDataElement::Property::resetToFactoryData,
            &ResetToFactoryDataElement::SetResetToFactoryData, &ResetToFactoryDataElement::GetResetToFactoryData),
        Setter<SwitchControlElement, SwitchControlElement::RestrictionReason>(
            "switch restrictionReason", SwitchControlElement::Property::restrictionReason,
            &SwitchControlElement::SetRestrictionReason, &SwitchControlElement::GetRestrictionReason),
        Setter<ValueControlElement, ValueControlElement::RestrictionReason>(
            "value control restrictionReason", ValueControlElement::Property::restrictionReason,
            &ValueControlElement::SetRestrictionReason, &ValueControlElement::GetRestrictionReason),
        Setter<ValueControlElement, ValueControlElement::UnitDistance>(
            "unitDistance", ValueControlElement::Property::unitDistance, &ValueControlElement::SetUnitDistance,
            &ValueControlElement::GetUnitDistance),
        Setter<ValueIndicationElement, ValueIndicationElement::RestrictionReason>(
            "indication restrictionReason", ValueIndicationElement::Property::restrictionReason,
            &ValueIndicationElement::SetRestrictionReason, &ValueIndicationElement::GetRestrictionReason),
    };
}

// 300, 256 and -1 all lie outside 0 to 255. After all three refusals the property must still be
// unset, read back 0 and have sent no notification, so a refused set leaves no trace.
TEST(RecordByteEnumSettersTest, ValuesBeyondOneByteAreRefused) {
    for (const EnumSetter& setter : Setters()) {
        SCOPED_TRACE(setter.name);
        const auto element = setter.make();
        int notified = 0;
        // Counts every notification the element sends; the returned registration is held until the
        // iteration ends.
        const auto registration = element->RegisterObserver([&notified](const std::string&) { ++notified; });
        for (int refused : {300, 256, -1}) {
            EXPECT_FALSE(setter.set(*element, refused)) << refused;
        }
        EXPECT_FALSE(element->IsPropertySet(setter.property));
        EXPECT_EQ(setter.get(*element), 0);
        EXPECT_EQ(notified, 0);
    }
}

// A value outside the table that fits is stored, written and read back as it is.
TEST(RecordByteEnumSettersTest, OutOfTableValuesThatFitSurviveTheRecord) {
    // 255 is the largest value one byte holds. Writing and reading it shows the record keeps the
    // raw value rather than requiring a table entry.
    const v1::ChargingManagementExtendedSchema schema;
    for (const EnumSetter& setter : Setters()) {
        SCOPED_TRACE(setter.name);
        const auto element = setter.make();
        ASSERT_TRUE(setter.set(*element, 255));
        EXPECT_TRUE(element->IsPropertySet(setter.property));

        // Map from ID to element handed to FromStream; it receives the owner's linked control
        // elements, if there are any.
        model::serialize::KnownElements known;
        // The owners' control elements, as earlier records would give them.
        model::serialize::OutputStream out;
        // Null controls are skipped; each non-null one is keyed by its own ID.
        const auto collect = [&known](const std::shared_ptr<model::Element>& control) {
            if (control) {
                known[control->GetID()] = control;
            }
        };
        // Only charging timers, next charging timers and profiles add entries. The casts are tried
        // in that order, and any other element type leaves the map empty.
        if (const auto timer = std::dynamic_pointer_cast<ChargingTimerElement>(element)) {
            collect(timer->GetTargetSocElement());
        } else if (const auto next = std::dynamic_pointer_cast<NextChargingTimerElement>(element)) {
            collect(next->GetEstimatedFinishTimeDateElement());
            collect(next->GetEstimatedStartTimeDateElement());
            collect(next->GetSkipTimerStateElement());
        } else if (const auto profile = std::dynamic_pointer_cast<ChargingProfileElement>(element)) {
            // A profile links six controls, and each one present is collected.
            for (const std::shared_ptr<model::Element>& control : std::vector<std::shared_ptr<model::Element>>{
                     profile->GetAutounlockAcElement(), profile->GetAutounlockDcElement(),
                     profile->GetMaxChargeCurrentElement(), profile->GetMinSocElement(),
                     profile->GetTargetRangeElement(), profile->GetTargetSocElement()}) {
                collect(control);
            }
        }
        // Writes the element, then reads it back from the written bytes; read.second reports
        // success and read.first holds the newly read element.
        ASSERT_TRUE(schema.ToStream(element, out));
        model::serialize::InputStream in(out.Bytes());
        const auto read = schema.FromStream(in, known);
        ASSERT_TRUE(read.second);
        // The element read back, not the one written, must return 255.
        EXPECT_EQ(setter.get(*read.first), 255);
    }
}

}  // namespace
}  // namespace charging_management_extended_model
}  // namespace basic_functions
