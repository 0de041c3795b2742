/*
 * Holds one sample of a session's power curve and, like the charging history element, checks each
 * value before handing it to StoreProperty; a refused value returns false without reaching
 * StoreProperty. Lookups by name, copies, clearing, updates and comparison go through
 * ElementValues, a friend of the class. The sample refers to its session only by number, and its
 * history id shares the bound of ChargingHistorieElement, whose header is included for that
 * constant.
 */
#include "BasicFunctions/smart_charging_statistic_model/power_curve_element.h"

#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/record_limits.h"
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"

namespace basic_functions {
namespace smart_charging_statistic_model {

namespace {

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
// Seven entries, one per Property, each name spelled exactly as its enumerator.
const model::EnumMap<PowerCurveElement::Property> PowerCurveElement::m_properties_enum_map{
    {Property::chargingHistoryId, "chargingHistoryId"},
    {Property::chargingPower, "chargingPower"},
    {Property::chargingReason, "chargingReason"},
    {Property::currency, "currency"},
    {Property::currentEnergyCost, "currentEnergyCost"},
    {Property::powerLimitInfrastructure, "powerLimitInfrastructure"},
    {Property::timestamp, "timestamp"},
};

const std::string& PowerCurveElement::ToString(Property property) {
    return ElementValues<PowerCurveElement>::ToString(property);
}

PowerCurveElement::Property PowerCurveElement::FromString(const std::string& name) {
    return ElementValues<PowerCurveElement>::FromString(name);
}

PowerCurveElement::Property PowerCurveElement::FromString(const char* name) {
    return ElementValues<PowerCurveElement>::FromString(name);
}

// Every field starts at its Values default: zero numbers, empty texts and immediate_charging.
PowerCurveElement::PowerCurveElement(const std::string& id) : Element(id), m_values() {}

PowerCurveElement::PowerCurveElement(const std::string& id, const std::function<bool(PowerCurveElement&)>& init)
    : PowerCurveElement(id) {
    // The result of init is dropped; the element exists whatever its setters returned.
    init(*this);
}

PowerCurveElement::PowerCurveElement(const PowerCurveElement& other)
    : PowerCurveElement(other.GetID(), other.m_values) {
    // The private constructor copies id and values only; the set marks are copied afterwards.
    model::CopyPropertyMarks(other, *this);
}

PowerCurveElement::PowerCurveElement(const std::string& id, const Values& values) : Element(id), m_values(values) {}

PowerCurveElement::~PowerCurveElement() = default;

const std::string& PowerCurveElement::GetSpecName() const {
    // A function-local static, so the returned reference outlives any element.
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
    // A value from 5 to 255 passes the enum setter but has no name, so it reads back as the
    // unknown name.
    return model::NameOrUnknown(m_charging_reason_map, m_values.chargingReason);
}

bool PowerCurveElement::SetChargingHistoryId(std::int64_t value) {
    // Reuses ChargingHistorieElement::kMaxHistoryId, so a sample accepts exactly the ids a
    // charging history does.
    return InRange<std::int64_t>(value, 0, ChargingHistorieElement::kMaxHistoryId) &&
           model::StoreProperty(*this, m_values.chargingHistoryId, value, Property::chargingHistoryId);
}

bool PowerCurveElement::SetChargingPower(std::int64_t value) {
    // The range includes negative power: -1000 is accepted, while -50001 and 400001 are refused.
    return InRange(value, kMinPower, kMaxPower) &&
           model::StoreProperty(*this, m_values.chargingPower, value, Property::chargingPower);
}

bool PowerCurveElement::SetChargingReason(ChargingReason value) {
    // Only the byte range is checked, so values outside the table are stored too.
    return FitsEnumByte(value) && model::StoreProperty(*this, m_values.chargingReason, value, Property::chargingReason);
}

bool PowerCurveElement::SetChargingReason(const std::string& name) {
    // GetValue is reached only after Contains has found the exact name.
    return m_charging_reason_map.Contains(name) && SetChargingReason(m_charging_reason_map.GetValue(name));
}

bool PowerCurveElement::SetCurrency(const std::string& value) {
    return model::FitsRecord(value) && model::StoreProperty(*this, m_values.currency, value, Property::currency);
}

bool PowerCurveElement::SetCurrentEnergyCost(double value) {
    // 0.0 to 1000.0 inclusive; NaN fails both comparisons and is refused.
    return InRange(value, 0.0, kMaxEnergyCost) &&
           model::StoreProperty(*this, m_values.currentEnergyCost, value, Property::currentEnergyCost);
}

bool PowerCurveElement::SetPowerLimitInfrastructure(std::int64_t value) {
    // 0 to 200000 inclusive; a negative limit is refused.
    return InRange<std::int64_t>(value, 0, kMaxPowerLimitInfrastructure) &&
           model::StoreProperty(*this, m_values.powerLimitInfrastructure, value, Property::powerLimitInfrastructure);
}

bool PowerCurveElement::SetTimestamp(const std::string& value) {
    // The text must pass the record length limit and then the date-time check.
    return IsDateTimeText(value) && model::StoreProperty(*this, m_values.timestamp, value, Property::timestamp);
}

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
