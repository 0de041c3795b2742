/*
 * Defines the binary record schemas of the statistic. v1 writes and reads histories, power curves,
 * power plans and the reset marker; v2 adds vehicle-reading records to that, and the readings
 * schema knows only readings. Each element type has a fixed table of property codecs, each pairing
 * a getter with a writer and a setter with a reader for one kind of value. Write emits a record
 * head with a count and the id, then the number and value of each set property. Read hands each
 * stored property id to its codec, and a reading travels with the history's table and is wrapped
 * afterwards as a VehicleReadingElement.
 */
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_schema.h"

#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"
#include "BasicFunctions/smart_charging_statistic_model/power_curve_element.h"
#include "BasicFunctions/smart_charging_statistic_model/power_plan_element.h"
#include "BasicFunctions/smart_charging_statistic_model/reset_to_factory_data_element.h"
#include "BasicFunctions/smart_charging_statistic_model/vehicle_reading_element.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace basic_functions {
namespace smart_charging_statistic_model {
namespace v1 {

namespace {

using model::serialize::InputStream;
using model::serialize::KnownElements;
using model::serialize::OutputStream;
using model::serialize::Schema;

// The tag is the first byte of every record and is read by FromStream. v1's own RecordOfTag has no
// case for tag 5, so a reading in a v1 text fails the read.
enum TypeTag : unsigned char {
    kHistory = 1,
    kPowerCurve = 2,
    kPowerPlan = 3,
    kResetMarker = 4,
    kVehicleReading = 5,  // version 2, and the readings' own record
};

/// How one property of T is written and read.
template <typename T>
struct PropertyCodec {
    // The number written as one byte before each value; the write function appends only the value
    // itself.
    typename T::Property property;
    std::function<bool(const Schema&, const T&, OutputStream&)> write;
    /// Extracts the value and hands it to the setter, whose result is not looked at.
    std::function<bool(const Schema&, T&, InputStream&)> read;
};

template <typename T>
PropertyCodec<T> Int64(typename T::Property property, std::int64_t (T::*get)() const, bool (T::*set)(std::int64_t)) {
    return {property,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                return schema.Append(static_cast<long>((element.*get)()), out);
            },
            [set](const Schema& schema, T& element, InputStream& in) {
                const auto value = schema.ExtractInt64(in);
                // The comma expression calls the setter and then yields true, so a value the
                // setter rejects, for example out of range, still counts as read, that property
                // stays as it was, and the rest of the record goes on. Only a failed extraction
                // fails the record.
                return value.second && ((element.*set)(value.first), true);
            }};
}

template <typename T>
PropertyCodec<T> Double(typename T::Property property, double (T::*get)() const, bool (T::*set)(double)) {
    return {property,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                return schema.Append((element.*get)(), out);
            },
            [set](const Schema& schema, T& element, InputStream& in) {
                const auto value = schema.ExtractDouble(in);
                return value.second && ((element.*set)(value.first), true);
            }};
}

template <typename T, typename Value>
PropertyCodec<T> Text(typename T::Property property, const Value& (T::*get)() const, bool (T::*set)(const Value&)) {
    return {property,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                return schema.Append((element.*get)(), out);
            },
            [set](const Schema& schema, T& element, InputStream& in) {
                const auto value = schema.ExtractString(in);
                return value.second && ((element.*set)(value.first), true);
            }};
}

/// An enumeration value as one byte, read back without a check of the table.
template <typename T, typename E>
PropertyCodec<T> Enum(typename T::Property property, E (T::*get)() const, bool (T::*set)(E)) {
    return {property,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                // Only the low byte of the enumerator is written, so enumerators must stay within
                // 0 to 255 to come back unchanged.
                return schema.Append(static_cast<unsigned char>((element.*get)()), out);
            },
            [set](const Schema& schema, T& element, InputStream& in) {
                const auto value = schema.ExtractByte(in);
                return value.second && ((element.*set)(static_cast<E>(value.first)), true);
            }};
}

template <typename T>
PropertyCodec<T> IntegerList(typename T::Property property, const std::vector<std::int64_t>& (T::*get)() const,
                             bool (T::*set)(const std::vector<std::int64_t>&)) {
    return {property,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                return schema.Append((element.*get)(), out);
            },
            [set](const Schema& schema, T& element, InputStream& in) {
                // A list the setter refuses, for example one with items outside the power limits,
                // leaves that property as it was while the record goes on reading.
                const auto value = schema.ExtractIntegerArray(in);
                return value.second && ((element.*set)(value.first), true);
            }};
}

template <typename T>
PropertyCodec<T> TextList(typename T::Property property, const std::vector<std::string>& (T::*get)() const,
                          bool (T::*set)(const std::vector<std::string>&)) {
    return {property,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                return schema.Append((element.*get)(), out);
            },
            [set](const Schema& schema, T& element, InputStream& in) {
                const auto value = schema.ExtractStringArray(in);
                // Each timestamp passes through the setter's date-time check, so a single bad item
                // drops the whole stored list, not just that item.
                return value.second && ((element.*set)(value.first), true);
            }};
}

/// Every property of T in ascending number.
template <typename T>
const std::vector<PropertyCodec<T>>& Codecs();

// Write emits properties in this table's order, and a property left out of a table is never
// written or read, even when set.
template <>
const std::vector<PropertyCodec<ChargingHistorieElement>>& Codecs() {
    using H = ChargingHistorieElement;
    using P = H::Property;
    // Never destroyed: the recorder saves the statistic while the process exits.
    static const auto& codecs = *new const std::vector<PropertyCodec<H>>{
        Text<H, std::string>(P::beginnChargingSession, &H::GetBeginnChargingSession, &H::SetBeginnChargingSession),
        Text<H, std::string>(P::chargingAccountName, &H::GetChargingAccountName, &H::SetChargingAccountName),
        Int64<H>(P::chargingBatteryEnergy, &H::GetChargingBatteryEnergy, &H::SetChargingBatteryEnergy),
        Int64<H>(P::chargingComfortEnergy, &H::GetChargingComfortEnergy, &H::SetChargingComfortEnergy),
        Double<H>(P::chargingCosts, &H::GetChargingCosts, &H::SetChargingCosts),
        Int64<H>(P::chargingEnergySum, &H::GetChargingEnergySum, &H::SetChargingEnergySum),
        Int64<H>(P::chargingHistoryId, &H::GetChargingHistoryId, &H::SetChargingHistoryId),
        Text<H, std::string>(P::chargingProfileName, &H::GetChargingProfileName, &H::SetChargingProfileName),
        Int64<H>(P::chargingSessionDuration, &H::GetChargingSessionDuration, &H::SetChargingSessionDuration),
        Enum<H, H::ChargingType>(P::chargingType, &H::GetChargingType, &H::SetChargingType),
        Text<H, std::string>(P::currency, &H::GetCurrency, &H::SetCurrency),
        Text<H, std::string>(P::endChargingSession, &H::GetEndChargingSession, &H::SetEndChargingSession),
        Int64<H>(P::endSoc, &H::GetEndSoc, &H::SetEndSoc),
        Int64<H>(P::selfEnergy, &H::GetSelfEnergy, &H::SetSelfEnergy),
        Int64<H>(P::startSoc, &H::GetStartSoc, &H::SetStartSoc),
    };
    return codecs;
}

template <>
const std::vector<PropertyCodec<PowerCurveElement>>& Codecs() {
    using C = PowerCurveElement;
    using P = C::Property;
    // Never destroyed: the recorder saves the statistic while the process exits.
    static const auto& codecs = *new const std::vector<PropertyCodec<C>>{
        Int64<C>(P::chargingHistoryId, &C::GetChargingHistoryId, &C::SetChargingHistoryId),
        Int64<C>(P::chargingPower, &C::GetChargingPower, &C::SetChargingPower),
        Enum<C, C::ChargingReason>(P::chargingReason, &C::GetChargingReason, &C::SetChargingReason),
        Text<C, std::string>(P::currency, &C::GetCurrency, &C::SetCurrency),
        Double<C>(P::currentEnergyCost, &C::GetCurrentEnergyCost, &C::SetCurrentEnergyCost),
        Int64<C>(P::powerLimitInfrastructure, &C::GetPowerLimitInfrastructure, &C::SetPowerLimitInfrastructure),
        Text<C, std::string>(P::timestamp, &C::GetTimestamp, &C::SetTimestamp),
    };
    return codecs;
}

// The table lists all three plan properties, 1 to 3, so every set property of a plan reaches the
// stored text.
template <>
const std::vector<PropertyCodec<PowerPlanElement>>& Codecs() {
    using L = PowerPlanElement;
    using P = L::Property;
    // Never destroyed: the recorder saves the statistic while the process exits.
    static const auto& codecs = *new const std::vector<PropertyCodec<L>>{
        Int64<L>(P::chargingHistoryId, &L::GetChargingHistoryId, &L::SetChargingHistoryId),
        IntegerList<L>(P::plannedPower, &L::GetPlannedPower, &L::SetPlannedPower),
        TextList<L>(P::timestamp, &L::GetTimestamp, &L::SetTimestamp),
    };
    return codecs;
}

// The marker has a single property, so its record count is 1 when the property is unset and 2 when
// it is set.
template <>
const std::vector<PropertyCodec<ResetToFactoryDataElement>>& Codecs() {
    using R = ResetToFactoryDataElement;
    // Never destroyed: the recorder saves the statistic while the process exits.
    static const auto& codecs = *new const std::vector<PropertyCodec<R>>{
        Enum<R, R::ResetToFactoryData>(R::Property::resetToFactoryData, &R::GetResetToFactoryData,
                                       &R::SetResetToFactoryData),
    };
    return codecs;
}

/// The codec of a stored property id; null for an id that is no property of T.
template <typename T>
const PropertyCodec<T>* CodecOf(unsigned char property) {
    // A linear scan per stored property; an id that is not in the table gives null, which the
    // lambda in Read turns into a failed record.
    for (const PropertyCodec<T>& codec : Codecs<T>()) {
        // The stored id is a single byte, so only property numbers up to 255 can ever match.
        if (static_cast<std::uint64_t>(codec.property) == property) {
            return &codec;
        }
    }
    return nullptr;
}

}  // namespace

SmartChargingStatisticSchema::~SmartChargingStatisticSchema() = default;

template <typename T>
bool SmartChargingStatisticSchema::Write(const T& element, unsigned char type_tag, OutputStream& out) const {
    // The count starts at 1 and adds one per set property; a plan with chargingHistoryId and
    // timestamp set gives 1 + 2 = 3.
    unsigned char count = 1;
    for (const PropertyCodec<T>& codec : Codecs<T>()) {
        count = static_cast<unsigned char>(count + (element.IsPropertySet(codec.property) ? 1 : 0));
    }
    // If the head cannot be appended, Write returns false at once and no property is attempted.
    if (!AppendRecordHead(type_tag, count, element.GetID(), out)) {
        return false;
    }
    for (const PropertyCodec<T>& codec : Codecs<T>()) {
        // The same IsPropertySet test as the counting loop, so the number of properties written is
        // the count minus one. Each property's number goes out as one byte before its value, and
        // the first failure of either stops the write.
        if (element.IsPropertySet(codec.property) &&
            !(Append(static_cast<unsigned char>(codec.property), out) && codec.write(*this, element, out))) {
            return false;
        }
    }
    return true;
}

template <typename T>
SmartChargingStatisticSchema::ReadResult SmartChargingStatisticSchema::Read(InputStream& in) const {
    // ExtractRecord drives the record, and this lambda handles one property id: an unknown id or a
    // failed extraction fails the record, while a value the setter rejects does not.
    return ExtractRecord<T>(in, [this](T& element, unsigned char property, InputStream& stream) {
        const PropertyCodec<T>* const codec = CodecOf<T>(property);
        return codec != nullptr && codec->read(*this, element, stream);
    });
}

bool SmartChargingStatisticSchema::ToStream(const std::shared_ptr<const model::Element>& element,
                                            OutputStream& out) const {
    // A null element returns false, as it does in every typed overload below.
    if (!element) {
        return false;
    }
    // Dispatch goes by spec name rather than by dynamic type, and the name must equal GetSpecName
    // exactly. An element named "vehicleReadings" reaches none of these cases and returns false;
    // only v2 handles it.
    const std::string& name = element->GetSpecName();
    if (name == "chargingHistories") {
        // If the cast fails although the name matched, the typed overload receives null and
        // returns false.
        return ToStream(std::dynamic_pointer_cast<const ChargingHistorieElement>(element), out);
    }
    if (name == "powerCurves") {
        return ToStream(std::dynamic_pointer_cast<const PowerCurveElement>(element), out);
    }
    if (name == "powerPlans") {
        return ToStream(std::dynamic_pointer_cast<const PowerPlanElement>(element), out);
    }
    if (name == "resetToFactoryDatas") {
        return ToStream(std::dynamic_pointer_cast<const ResetToFactoryDataElement>(element), out);
    }
    return false;
}

bool SmartChargingStatisticSchema::ToStream(const std::shared_ptr<const ChargingHistorieElement>& element,
                                            OutputStream& out) const {
    return element && Write(*element, kHistory, out);
}

bool SmartChargingStatisticSchema::ToStream(const std::shared_ptr<const PowerCurveElement>& element,
                                            OutputStream& out) const {
    return element && Write(*element, kPowerCurve, out);
}

bool SmartChargingStatisticSchema::ToStream(const std::shared_ptr<const PowerPlanElement>& element,
                                            OutputStream& out) const {
    return element && Write(*element, kPowerPlan, out);
}

bool SmartChargingStatisticSchema::ToStream(const std::shared_ptr<const ResetToFactoryDataElement>& element,
                                            OutputStream& out) const {
    return element && Write(*element, kResetMarker, out);
}

SmartChargingStatisticSchema::ReadResult SmartChargingStatisticSchema::FromStream(InputStream& in,
                                                                                  const KnownElements& known) const {
    // Running out of input before the tag byte gives a failed read with no element.
    const auto tag = ExtractByte(in);
    if (!tag.second) {
        return {nullptr, false};
    }
    return RecordOfTag(tag.first, in, known);
}

SmartChargingStatisticSchema::ReadResult SmartChargingStatisticSchema::RecordOfTag(unsigned char tag, InputStream& in,
                                                                                   const KnownElements& known) const {
    // Each tag maps to one element type's reader; any other tag, tag 5 included, gives {nullptr,
    // false}.
    switch (tag) {
        case kHistory:
            return ChargingHistorieElementFromStream(in, known);
        case kPowerCurve:
            return PowerCurveElementFromStream(in, known);
        case kPowerPlan:
            return PowerPlanElementFromStream(in, known);
        case kResetMarker:
            return ResetToFactoryDataElementFromStream(in, known);
        default:
            return {nullptr, false};
    }
}

SmartChargingStatisticSchema::ReadResult SmartChargingStatisticSchema::ChargingHistorieElementFromStream(
    InputStream& in, const KnownElements& /*known*/) const {
    // known is not consulted; each record is read on its own.
    return Read<ChargingHistorieElement>(in);
}

SmartChargingStatisticSchema::ReadResult SmartChargingStatisticSchema::PowerCurveElementFromStream(
    InputStream& in, const KnownElements& /*known*/) const {
    return Read<PowerCurveElement>(in);
}

SmartChargingStatisticSchema::ReadResult SmartChargingStatisticSchema::PowerPlanElementFromStream(
    InputStream& in, const KnownElements& /*known*/) const {
    return Read<PowerPlanElement>(in);
}

SmartChargingStatisticSchema::ReadResult SmartChargingStatisticSchema::ResetToFactoryDataElementFromStream(
    InputStream& in, const KnownElements& /*known*/) const {
    return Read<ResetToFactoryDataElement>(in);
}

bool SmartChargingStatisticSchema::WriteReading(const std::shared_ptr<const model::Element>& element,
                                                OutputStream& out) const {
    const auto reading = std::dynamic_pointer_cast<const VehicleReadingElement>(element);
    // A reading is written with the history table under tag 5. Naming
    // Write<ChargingHistorieElement> makes the reading pass as a ChargingHistorieElement, so its
    // properties are the history properties.
    return reading && Write<ChargingHistorieElement>(*reading, kVehicleReading, out);
}

SmartChargingStatisticSchema::ReadResult SmartChargingStatisticSchema::ReadReading(InputStream& in) const {
    // The record is first read as a history; a null result, for example from a failed read, gives
    // {nullptr, false}.
    const ReadResult read = Read<ChargingHistorieElement>(in);
    const auto values = std::dynamic_pointer_cast<ChargingHistorieElement>(read.first);
    if (!values) {
        return {nullptr, false};
    }
    // The history's values are copied into a new VehicleReadingElement, and the read flag is
    // passed through unchanged.
    return {std::make_shared<VehicleReadingElement>(*values), read.second};
}

}  // namespace v1

namespace v2 {

using model::serialize::InputStream;
using model::serialize::KnownElements;
using model::serialize::OutputStream;

SmartChargingStatisticSchema::~SmartChargingStatisticSchema() = default;

bool SmartChargingStatisticSchema::ToStream(const std::shared_ptr<const model::Element>& element,
                                            OutputStream& out) const {
    // Readings are picked out by spec name before the call is handed on; every other element is
    // written by v1.
    if (element && element->GetSpecName() == "vehicleReadings") {
        return WriteReading(element, out);
    }
    return v1::SmartChargingStatisticSchema::ToStream(element, out);
}

SmartChargingStatisticSchema::ReadResult SmartChargingStatisticSchema::RecordOfTag(unsigned char tag, InputStream& in,
                                                                                   const KnownElements& known) const {
    // Tag 5 is taken here before v1 sees it, and every other tag goes through v1's switch.
    return tag == v1::kVehicleReading ? ReadReading(in) : v1::SmartChargingStatisticSchema::RecordOfTag(tag, in, known);
}

}  // namespace v2

namespace readings {

using model::serialize::InputStream;
using model::serialize::KnownElements;
using model::serialize::OutputStream;

VehicleReadingsSchema::~VehicleReadingsSchema() = default;

bool VehicleReadingsSchema::ToStream(const std::shared_ptr<const model::Element>& element, OutputStream& out) const {
    // Every element goes to WriteReading, which returns false for anything that is not a
    // VehicleReadingElement.
    return WriteReading(element, out);
}

VehicleReadingsSchema::ReadResult VehicleReadingsSchema::RecordOfTag(unsigned char tag, InputStream& in,
                                                                     const KnownElements& /*known*/) const {
    // Only tag 5 is accepted; a statistic record inside a readings text fails the read.
    return tag == v1::kVehicleReading ? ReadReading(in) : ReadResult{nullptr, false};
}

}  // namespace readings
}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
