/*
 * Holds one charging session's values and guards each write with a range or format check. Every
 * setter tests its value first and only then hands it to StoreProperty with its Property, so a
 * refused value never reaches StoreProperty and the setter returns false. Name lookups, copying,
 * clearing, updating and comparing are delegated to ElementValues, a friend of the class. The two
 * static tables pair enumerators with their names, one for the charging type text and one for the
 * property names.
 */
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"

#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/record_limits.h"

namespace basic_functions {
namespace smart_charging_statistic_model {

namespace {

using ChargingType = ChargingHistorieElement::ChargingType;

// Shared bound for all four energy properties: 0 to 200 inclusive, so 200 is accepted and 201 or
// -1 refused.
bool IsEnergy(std::int64_t value) {
    return InRange<std::int64_t>(value, 0, ChargingHistorieElement::kMaxEnergy);
}

// Shared bound for start and end state of charge: 0 to 100 inclusive.
bool IsSoc(std::int64_t value) {
    return InRange<std::int64_t>(value, 0, ChargingHistorieElement::kMaxSoc);
}

}  // namespace

// Built at program start in this order.
const model::EnumMap<ChargingType> ChargingHistorieElement::m_charging_type_map{
    {ChargingType::charging_not_active, "charging_not_active"},
    {ChargingType::ac_charging_active, "ac_charging_active"},
    {ChargingType::dc_charging_active, "dc_charging_active"},
    {ChargingType::awc, "awc"},
    {ChargingType::dc_dc, "dc_dc"},
    {ChargingType::hpc, "hpc"},
    {ChargingType::error, "error"},
};
// Fifteen entries, one per Property, each name spelled exactly as its enumerator.
const model::EnumMap<ChargingHistorieElement::Property> ChargingHistorieElement::m_properties_enum_map{
    {Property::beginnChargingSession, "beginnChargingSession"},
    {Property::chargingAccountName, "chargingAccountName"},
    {Property::chargingBatteryEnergy, "chargingBatteryEnergy"},
    {Property::chargingComfortEnergy, "chargingComfortEnergy"},
    {Property::chargingCosts, "chargingCosts"},
    {Property::chargingEnergySum, "chargingEnergySum"},
    {Property::chargingHistoryId, "chargingHistoryId"},
    {Property::chargingProfileName, "chargingProfileName"},
    {Property::chargingSessionDuration, "chargingSessionDuration"},
    {Property::chargingType, "chargingType"},
    {Property::currency, "currency"},
    {Property::endChargingSession, "endChargingSession"},
    {Property::endSoc, "endSoc"},
    {Property::selfEnergy, "selfEnergy"},
    {Property::startSoc, "startSoc"},
};

const std::string& ChargingHistorieElement::ToString(Property property) {
    return ElementValues<ChargingHistorieElement>::ToString(property);
}

ChargingHistorieElement::Property ChargingHistorieElement::FromString(const std::string& name) {
    return ElementValues<ChargingHistorieElement>::FromString(name);
}

ChargingHistorieElement::Property ChargingHistorieElement::FromString(const char* name) {
    return ElementValues<ChargingHistorieElement>::FromString(name);
}

// m_values() starts every field at its default in Values: empty texts, zero numbers and
// charging_not_active.
ChargingHistorieElement::ChargingHistorieElement(const std::string& id) : Element(id), m_values() {}

ChargingHistorieElement::ChargingHistorieElement(const std::string& id,
                                                 const std::function<bool(ChargingHistorieElement&)>& init)
    : ChargingHistorieElement(id) {
    // The bool returned by init is dropped, so a setter failing inside it still leaves a
    // constructed element.
    init(*this);
}

// Delegates to the private constructor, which takes only id and values; the set marks are copied
// in a second step.
ChargingHistorieElement::ChargingHistorieElement(const ChargingHistorieElement& other)
    : ChargingHistorieElement(other.GetID(), other.m_values) {
    model::CopyPropertyMarks(other, *this);
}

ChargingHistorieElement::ChargingHistorieElement(const std::string& id, const Values& values)
    : Element(id), m_values(values) {}

ChargingHistorieElement::~ChargingHistorieElement() = default;

const std::string& ChargingHistorieElement::GetSpecName() const {
    // A function-local static, so the returned reference stays valid for the whole program run.
    static const std::string name = "chargingHistories";
    return name;
}

std::unique_ptr<ChargingHistorieElement> ChargingHistorieElement::DeepCopy(const std::string& id) const {
    return ElementValues<ChargingHistorieElement>::Copy(*this, id);
}

void ChargingHistorieElement::ClearProperty(Property property) {
    ElementValues<ChargingHistorieElement>::Clear(*this, property);
}

bool ChargingHistorieElement::Update(const ChargingHistorieElement& other) {
    return ElementValues<ChargingHistorieElement>::Update(*this, other);
}

bool ChargingHistorieElement::operator==(const ChargingHistorieElement& other) const {
    return ElementValues<ChargingHistorieElement>::Equal(*this, other);
}

const std::string& ChargingHistorieElement::GetChargingTypeString() const {
    // A stored value outside the table, such as 7 set through the enum setter, yields the unknown
    // name instead of failing.
    return model::NameOrUnknown(m_charging_type_map, m_values.chargingType);
}

bool ChargingHistorieElement::SetBeginnChargingSession(const std::string& value) {
    // The text must pass both the record length limit and the date-time check before StoreProperty
    // is called.
    return IsDateTimeText(value) &&
           model::StoreProperty(*this, m_values.beginnChargingSession, value, Property::beginnChargingSession);
}

bool ChargingHistorieElement::SetChargingAccountName(const std::string& value) {
    return model::FitsRecord(value) &&
           model::StoreProperty(*this, m_values.chargingAccountName, value, Property::chargingAccountName);
}

bool ChargingHistorieElement::SetChargingBatteryEnergy(std::int64_t value) {
    return IsEnergy(value) &&
           model::StoreProperty(*this, m_values.chargingBatteryEnergy, value, Property::chargingBatteryEnergy);
}

bool ChargingHistorieElement::SetChargingComfortEnergy(std::int64_t value) {
    return IsEnergy(value) &&
           model::StoreProperty(*this, m_values.chargingComfortEnergy, value, Property::chargingComfortEnergy);
}

bool ChargingHistorieElement::SetChargingCosts(double value) {
    // NaN fails both comparisons in InRange, so it is refused like any value outside 0.0 to 100.0.
    return InRange(value, 0.0, kMaxCosts) &&
           model::StoreProperty(*this, m_values.chargingCosts, value, Property::chargingCosts);
}

bool ChargingHistorieElement::SetChargingEnergySum(std::int64_t value) {
    return IsEnergy(value) &&
           model::StoreProperty(*this, m_values.chargingEnergySum, value, Property::chargingEnergySum);
}

bool ChargingHistorieElement::SetChargingHistoryId(std::int64_t value) {
    // The upper bound is the largest 32-bit unsigned value, so 4294967296 is refused although it
    // fits the int64 parameter.
    return InRange<std::int64_t>(value, 0, kMaxHistoryId) &&
           model::StoreProperty(*this, m_values.chargingHistoryId, value, Property::chargingHistoryId);
}

bool ChargingHistorieElement::SetChargingProfileName(const std::string& value) {
    return model::FitsRecord(value) &&
           model::StoreProperty(*this, m_values.chargingProfileName, value, Property::chargingProfileName);
}

bool ChargingHistorieElement::SetChargingSessionDuration(std::int64_t value) {
    // 172800 seconds is 48 hours; a longer session is refused.
    return InRange<std::int64_t>(value, 0, kMaxSessionDuration) &&
           model::StoreProperty(*this, m_values.chargingSessionDuration, value, Property::chargingSessionDuration);
}

bool ChargingHistorieElement::SetChargingType(ChargingType value) {
    // FitsEnumByte accepts any value 0 to 255, also one outside the table, so only the string
    // overload keeps to named types.
    return FitsEnumByte(value) && model::StoreProperty(*this, m_values.chargingType, value, Property::chargingType);
}

bool ChargingHistorieElement::SetChargingType(const std::string& name) {
    // An unknown name fails at Contains, so GetValue is reached only for a name of the table; the
    // value then passes through the byte check of the other overload.
    return m_charging_type_map.Contains(name) && SetChargingType(m_charging_type_map.GetValue(name));
}

bool ChargingHistorieElement::SetCurrency(const std::string& value) {
    return model::FitsRecord(value) && model::StoreProperty(*this, m_values.currency, value, Property::currency);
}

bool ChargingHistorieElement::SetEndChargingSession(const std::string& value) {
    return IsDateTimeText(value) &&
           model::StoreProperty(*this, m_values.endChargingSession, value, Property::endChargingSession);
}

bool ChargingHistorieElement::SetEndSoc(std::int64_t value) {
    return IsSoc(value) && model::StoreProperty(*this, m_values.endSoc, value, Property::endSoc);
}

bool ChargingHistorieElement::SetSelfEnergy(std::int64_t value) {
    return IsEnergy(value) && model::StoreProperty(*this, m_values.selfEnergy, value, Property::selfEnergy);
}

bool ChargingHistorieElement::SetStartSoc(std::int64_t value) {
    return IsSoc(value) && model::StoreProperty(*this, m_values.startSoc, value, Property::startSoc);
}

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
