/*
 * Implements the power-plan element, whose three properties (a history id, a list of planned
 * powers and a list of timestamps) live together in one Values struct. The generic ElementValues
 * helpers do name lookup, copying, clearing, updating and comparison, reaching the private values
 * through the friend declaration and the Fields() table. Each setter checks the new value first
 * and stores it through model::StoreProperty only if every check passes. Because the checks are
 * joined by && and short-circuit, a rejected value leaves both the stored value and its set mark
 * as they were.
 */
#include "BasicFunctions/smart_charging_statistic_model/power_plan_element.h"

#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/record_limits.h"
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"
#include "BasicFunctions/smart_charging_statistic_model/power_curve_element.h"

namespace basic_functions {
namespace smart_charging_statistic_model {

// Name table for the three properties, used for the text forms that ToString and FromString
// translate; each name must match its property's spelling exactly.
const model::EnumMap<PowerPlanElement::Property> PowerPlanElement::m_properties_enum_map{
    {Property::chargingHistoryId, "chargingHistoryId"},
    {Property::plannedPower, "plannedPower"},
    {Property::timestamp, "timestamp"},
};

const std::string& PowerPlanElement::ToString(Property property) {
    return ElementValues<PowerPlanElement>::ToString(property);
}

PowerPlanElement::Property PowerPlanElement::FromString(const std::string& name) {
    return ElementValues<PowerPlanElement>::FromString(name);
}

PowerPlanElement::Property PowerPlanElement::FromString(const char* name) {
    return ElementValues<PowerPlanElement>::FromString(name);
}

PowerPlanElement::PowerPlanElement(const std::string& id) : Element(id), m_values() {}

PowerPlanElement::PowerPlanElement(const std::string& id, const std::function<bool(PowerPlanElement&)>& init)
    : PowerPlanElement(id) {
    // init runs on a fully built element and its bool result is discarded, so a setter that fails
    // inside init leaves that property unset instead of failing the construction.
    init(*this);
}

// The Element base is built from the id alone, so the values go through the private Values
// constructor and the set marks are copied separately afterwards.
PowerPlanElement::PowerPlanElement(const PowerPlanElement& other) : PowerPlanElement(other.GetID(), other.m_values) {
    model::CopyPropertyMarks(other, *this);
}

PowerPlanElement::PowerPlanElement(const std::string& id, const Values& values) : Element(id), m_values(values) {}

PowerPlanElement::~PowerPlanElement() = default;

const std::string& PowerPlanElement::GetSpecName() const {
    // A function-local static: every instance returns a reference to the same string, which lives
    // until the program ends.
    static const std::string name = "powerPlans";
    return name;
}

std::unique_ptr<PowerPlanElement> PowerPlanElement::DeepCopy(const std::string& id) const {
    return ElementValues<PowerPlanElement>::Copy(*this, id);
}

void PowerPlanElement::ClearProperty(Property property) {
    ElementValues<PowerPlanElement>::Clear(*this, property);
}

bool PowerPlanElement::Update(const PowerPlanElement& other) {
    return ElementValues<PowerPlanElement>::Update(*this, other);
}

bool PowerPlanElement::operator==(const PowerPlanElement& other) const {
    return ElementValues<PowerPlanElement>::Equal(*this, other);
}

bool PowerPlanElement::SetChargingHistoryId(std::int64_t value) {
    // The range check runs before StoreProperty, so an id such as -1 returns false and the stored
    // id keeps its old value and mark.
    return InRange<std::int64_t>(value, 0, ChargingHistorieElement::kMaxHistoryId) &&
           model::StoreProperty(*this, m_values.chargingHistoryId, value, Property::chargingHistoryId);
}

bool PowerPlanElement::SetPlannedPower(const std::vector<std::int64_t>& values) {
    // The checks run in order: the list length, then every item against the power-curve limits,
    // then the store. A single item out of range rejects the whole list.
    return model::FitsRecord(values) &&
           AllInRange(values, PowerCurveElement::kMinPower, PowerCurveElement::kMaxPower) &&
           model::StoreProperty(*this, m_values.plannedPower, values, Property::plannedPower);
}

bool PowerPlanElement::SetTimestamp(const std::vector<std::string>& values) {
    if (!model::FitsRecord(values)) {
        return false;
    }
    // One malformed item, even the last of three, makes the setter return false before
    // StoreProperty, so the stored timestamps stay as they were.
    for (const std::string& value : values) {
        if (!IsDateTimeText(value)) {
            return false;
        }
    }
    return model::StoreProperty(*this, m_values.timestamp, values, Property::timestamp);
}

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
