#include "BasicFunctions/smart_charging_statistic_model/power_curve_element.h"

#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/record_limits.h"
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"

namespace basic_functions {
namespace smart_charging_statistic_model {

namespace {

using Property = PowerCurveElement::Property;
using ChargingReason = PowerCurveElement::ChargingReason;

}  // namespace

// Built at program start in this order.
const model::EnumMap<ChargingReason> PowerCurveElement::m_charging_reason_map{
    {ChargingReason::immediate_charging, "immediate_charging"},
    {ChargingReason::min_soc_charging, "min_soc_charging"},
    {ChargingReason::cost_optimized_charging, "cost_optimized_charging"},
    {ChargingReason::pv_surplus_charging, "pv_surplus_charging"},
    {ChargingReason::overload_protection, "overload_protection"},
};
const model::EnumMap<Property> PowerCurveElement::m_properties_enum_map{
    {Property::chargingHistoryId, "chargingHistoryId"},
    {Property::chargingPower, "chargingPower"},
    {Property::chargingReason, "chargingReason"},
    {Property::currency, "currency"},
    {Property::currentEnergyCost, "currentEnergyCost"},
    {Property::powerLimitInfrastructure, "powerLimitInfrastructure"},
    {Property::timestamp, "timestamp"},
};

template <typename A, typename B, typename Fn>
bool PowerCurveElement::ForField(Property property, A& a, B& b, Fn&& fn) {
    switch (property) {
        case Property::chargingHistoryId:
            fn(a.charging_history_id, b.charging_history_id);
            return true;
        case Property::chargingPower:
            fn(a.charging_power, b.charging_power);
            return true;
        case Property::chargingReason:
            fn(a.charging_reason, b.charging_reason);
            return true;
        case Property::currency:
            fn(a.currency, b.currency);
            return true;
        case Property::currentEnergyCost:
            fn(a.current_energy_cost, b.current_energy_cost);
            return true;
        case Property::powerLimitInfrastructure:
            fn(a.power_limit_infrastructure, b.power_limit_infrastructure);
            return true;
        case Property::timestamp:
            fn(a.timestamp, b.timestamp);
            return true;
    }
    return false;
}

const std::string& PowerCurveElement::ToString(Property property) {
    return ElementValues<PowerCurveElement>::ToString(property);
}

PowerCurveElement::Property PowerCurveElement::FromString(const std::string& name) {
    return ElementValues<PowerCurveElement>::FromString(name);
}

PowerCurveElement::Property PowerCurveElement::FromString(const char* name) {
    return ElementValues<PowerCurveElement>::FromString(name);
}

PowerCurveElement::PowerCurveElement(const std::string& id) : Element(id), m_values() {}

PowerCurveElement::PowerCurveElement(const std::string& id, const std::function<bool(PowerCurveElement&)>& init)
    : PowerCurveElement(id) {
    init(*this);
}

PowerCurveElement::PowerCurveElement(const PowerCurveElement& other)
    : PowerCurveElement(other.GetID(), other.m_values) {
    model::CopyPropertyMarks(other, *this);
}

PowerCurveElement::PowerCurveElement(const std::string& id, const Values& values) : Element(id), m_values(values) {}

PowerCurveElement::~PowerCurveElement() = default;

const std::string& PowerCurveElement::GetSpecName() const {
    static const std::string name = "powerCurves";
    return name;
}

std::unique_ptr<PowerCurveElement> PowerCurveElement::DeepCopy(const std::string& id) const {
    return ElementValues<PowerCurveElement>::Copy(*this, id);
}

void PowerCurveElement::ClearProperty(Property property) {
    ElementValues<PowerCurveElement>::Clear(*this, property);
}

bool PowerCurveElement::Update(const PowerCurveElement& other) {
    return ElementValues<PowerCurveElement>::Update(*this, other);
}

bool PowerCurveElement::operator==(const PowerCurveElement& other) const {
    return ElementValues<PowerCurveElement>::Equal(*this, other);
}

const std::string& PowerCurveElement::GetChargingReasonString() const {
    return model::NameOrUnknown(m_charging_reason_map, m_values.charging_reason);
}

bool PowerCurveElement::SetChargingHistoryId(std::int64_t value) {
    return InRange<std::int64_t>(value, 0, ChargingHistorieElement::kMaxHistoryId) &&
           model::StoreProperty(*this, m_values.charging_history_id, value, Property::chargingHistoryId);
}

bool PowerCurveElement::SetChargingPower(std::int64_t value) {
    return InRange(value, kMinPower, kMaxPower) &&
           model::StoreProperty(*this, m_values.charging_power, value, Property::chargingPower);
}

bool PowerCurveElement::SetChargingReason(ChargingReason value) {
    return FitsEnumByte(value) &&
           model::StoreProperty(*this, m_values.charging_reason, value, Property::chargingReason);
}

bool PowerCurveElement::SetChargingReason(const std::string& name) {
    return m_charging_reason_map.Contains(name) && SetChargingReason(m_charging_reason_map.GetValue(name));
}

bool PowerCurveElement::SetCurrency(const std::string& value) {
    return model::FitsRecord(value) && model::StoreProperty(*this, m_values.currency, value, Property::currency);
}

bool PowerCurveElement::SetCurrentEnergyCost(double value) {
    return InRange(value, 0.0, kMaxEnergyCost) &&
           model::StoreProperty(*this, m_values.current_energy_cost, value, Property::currentEnergyCost);
}

bool PowerCurveElement::SetPowerLimitInfrastructure(std::int64_t value) {
    return InRange<std::int64_t>(value, 0, kMaxPowerLimitInfrastructure) &&
           model::StoreProperty(*this, m_values.power_limit_infrastructure, value, Property::powerLimitInfrastructure);
}

bool PowerCurveElement::SetTimestamp(const std::string& value) {
    return IsDateTimeText(value) && model::StoreProperty(*this, m_values.timestamp, value, Property::timestamp);
}

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
