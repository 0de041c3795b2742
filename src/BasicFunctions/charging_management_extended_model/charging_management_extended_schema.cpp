/*
 * Writes each element of the extended charging model to a stream as one record and reads it back,
 * driven by one table per element type. Each Layout specialisation gives a type's tag and a list
 * of Field entries. Small helper factories build these entries, each binding a propertyId to a
 * writer and a reader for one value encoding. WriteRecord emits the record head and then an
 * id-value pair for every owned field and every field whose property is set. ReadRecord hands each
 * id it meets to that field's reader and then refuses the record if an owned control is still
 * missing. ToStream picks the type by the element's spec name, FromStream by the leading tag byte,
 * and references are stored as ids resolved against the known elements when reading.
 */
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_schema.h"

#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {
namespace v1 {

namespace {

using model::serialize::InputStream;
using model::serialize::KnownElements;
using model::serialize::OutputStream;
using model::serialize::Schema;

// One property of a record type: how its value is written and read back.
template <typename T>
struct Field {
    // The propertyId byte that precedes the value in the stream; FieldOf matches incoming ids
    // against it and IsWritten passes it to IsPropertySet.
    unsigned char id;
    // An owned control element: its pair is in every record, and a record
    // without it cannot be read.
    bool owned;
    // Appends only the value; WriteRecord has already appended the id. A false result stops the
    // record, leaving whatever was appended so far in the stream.
    std::function<bool(const Schema&, const T&, OutputStream&)> write;
    // Consumes the value that follows an id already read; a false result fails the whole record.
    // Only the reference helpers look at the known elements.
    std::function<bool(const Schema&, T&, InputStream&, const KnownElements&)> read;
    // Non-null only for Owned fields; ReadRecord calls it only when owned is true, so other fields
    // may leave it null.
    std::function<bool(const T&)> holds_control;
};

// The enumerator's underlying value, used as the one-byte propertyId on both the writing and the
// reading side.
template <typename P>
constexpr unsigned char Id(P property) {
    return static_cast<unsigned char>(property);
}

// The element of type R stored under id; empty when there is none of that type.
template <typename R>
std::shared_ptr<R> Lookup(const KnownElements& known, const std::string& id) {
    // An element found under id but of another type gives null through dynamic_pointer_cast, just
    // as a missing id does, so callers treat both cases alike.
    const auto found = known.find(id);
    return found == known.end() ? nullptr : std::dynamic_pointer_cast<R>(found->second);
}

// A null reference is written as the empty id. The readers treat that id as no element (Reference,
// References) or as a broken record (Owned).
template <typename R>
std::string IdOf(const std::shared_ptr<R>& element) {
    return element ? element->GetID() : std::string();
}

// A value of one encoding: extract it, then hand it to the setter, whose
// refusal leaves the property unset without failing the record.
template <typename T, typename Value, typename Extract, typename Set>
bool ReadValue(const Schema& schema, T& element, InputStream& in, Extract extract, Set set) {
    // Calls the schema's extractor through the member pointer; a false second means no value of
    // that encoding could be read.
    const std::pair<Value, bool> value = (schema.*extract)(in);
    if (!value.second) {
        return false;
    }
    (element.*set)(value.first);
    return true;
}

// Text, Flag, Integer and Names share one shape and differ only in the value type, which picks the
// Append overload on writing and the extractor on reading. None of them is owned, so they are
// written only when the property is marked set.
template <typename T, typename P>
Field<T> Text(P property, const std::string& (T::*get)() const, bool (T::*set)(const std::string&)) {
    return {Id(property), false,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                return schema.Append((element.*get)(), out);
            },
            [set](const Schema& schema, T& element, InputStream& in, const KnownElements&) {
                return ReadValue<T, std::string>(schema, element, in, &Schema::ExtractString, set);
            },
            nullptr};
}

// A bool property, read with ExtractBool.
template <typename T, typename P>
Field<T> Flag(P property, bool (T::*get)() const, bool (T::*set)(bool)) {
    return {Id(property), false,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                return schema.Append((element.*get)(), out);
            },
            [set](const Schema& schema, T& element, InputStream& in, const KnownElements&) {
                return ReadValue<T, bool>(schema, element, in, &Schema::ExtractBool, set);
            },
            nullptr};
}

// A long property. The getter's long selects the Append overload, and reading goes through
// ExtractInt64.
template <typename T, typename P>
Field<T> Integer(P property, long (T::*get)() const, bool (T::*set)(long)) {
    return {Id(property), false,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                return schema.Append((element.*get)(), out);
            },
            [set](const Schema& schema, T& element, InputStream& in, const KnownElements&) {
                return ReadValue<T, long>(schema, element, in, &Schema::ExtractInt64, set);
            },
            nullptr};
}

// A string-array property such as cyclic weekdays or a switch configuration, read with
// ExtractStringArray.
template <typename T, typename P>
Field<T> Names(P property, const std::vector<std::string>& (T::*get)() const,
               bool (T::*set)(const std::vector<std::string>&)) {
    return {Id(property), false,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                return schema.Append((element.*get)(), out);
            },
            [set](const Schema& schema, T& element, InputStream& in, const KnownElements&) {
                return ReadValue<T, std::vector<std::string>>(schema, element, in, &Schema::ExtractStringArray, set);
            },
            nullptr};
}

// One byte. A stored byte above highest fails the record; any other is
// handed to the setter as it is.
template <typename T, typename P, typename E>
Field<T> Enumerated(P property, E (T::*get)() const, bool (T::*set)(E),
                    unsigned char highest = std::numeric_limits<unsigned char>::max()) {
    return {Id(property), false,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                // Widening to int first lets a value outside 0..255 be caught here rather than
                // being cut down by the byte cast.
                const int value = static_cast<int>((element.*get)());
                if (value < 0 || value > std::numeric_limits<unsigned char>::max()) {
                    return false;  // the setters keep values to one byte
                }
                return schema.Append(static_cast<unsigned char>(value), out);
            },
            [set, highest](const Schema& schema, T& element, InputStream& in, const KnownElements&) {
                const auto byte = schema.ExtractByte(in);
                // With the default highest of 255 every byte passes. Example: for profileType the
                // bound is navigationBased's value, so a stored byte one above it returns false
                // before the setter runs.
                if (!byte.second || byte.first > highest) {
                    return false;
                }
                (element.*set)(static_cast<E>(byte.first));
                return true;
            },
            nullptr};
}

// A control element the owner holds for its whole life: the empty id, or
// an id that names no element of type R read before, fails the record.
template <typename T, typename P, typename R>
Field<T> Owned(P property, std::shared_ptr<R> (T::*get)() const, bool (T::*set)(const std::shared_ptr<R>&)) {
    // owned = true makes IsWritten emit this pair even when the element's property flag is unset.
    return {Id(property), true,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                // A control that is null at writing time goes out as the empty id, which this
                // field's reader refuses, so the element must hold its control for its record to
                // read back.
                return schema.Append(IdOf((element.*get)()), out);
            },
            [set](const Schema& schema, T& element, InputStream& in, const KnownElements& known) {
                const auto id = schema.ExtractString(in);
                if (!id.second || id.first.empty()) {
                    return false;
                }
                const std::shared_ptr<R> control = Lookup<R>(known, id.first);
                // Also fails when the id names an element of another type, or when the setter
                // refuses the control.
                return control && (element.*set)(control);
            },
            [get](const T& element) { return (element.*get)() != nullptr; }};
}

// A reference to one element; the empty id is no element.
template <typename T, typename P, typename R>
Field<T> Reference(P property, std::shared_ptr<R> (T::*get)() const, bool (T::*set)(const std::shared_ptr<R>&)) {
    return {Id(property), false,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                return schema.Append(IdOf((element.*get)()), out);
            },
            [set](const Schema& schema, T& element, InputStream& in, const KnownElements& known) {
                const auto id = schema.ExtractString(in);
                if (!id.second) {
                    return false;
                }
                // An empty id hands null to the setter, which clears the reference; a non-empty id
                // that resolves to nothing fails the record.
                std::shared_ptr<R> referenced;
                if (!id.first.empty()) {
                    referenced = Lookup<R>(known, id.first);
                    if (!referenced) {
                        return false;
                    }
                }
                (element.*set)(referenced);
                return true;
            },
            nullptr};
}

// A list of references, added one by one; an empty id in the list names no
// element and is passed over.
template <typename T, typename P, typename R>
Field<T> References(P property, std::vector<std::shared_ptr<R>> (T::*get)() const,
                    bool (T::*add)(const std::shared_ptr<R>&)) {
    return {Id(property), false,
            [get](const Schema& schema, const T& element, OutputStream& out) {
                // Null entries become empty ids, which reading skips. Example: [timerA, null,
                // timerB] is written as three ids and read back as two add calls.
                std::vector<std::string> ids;
                for (const std::shared_ptr<R>& referenced : (element.*get)()) {
                    ids.push_back(IdOf(referenced));
                }
                return schema.Append(ids, out);
            },
            [add](const Schema& schema, T& element, InputStream& in, const KnownElements& known) {
                const auto ids = schema.ExtractStringArray(in);
                if (!ids.second) {
                    return false;
                }
                // Entries are added in stream order; an id listed twice is added twice, and what
                // the element makes of the duplicate is up to add.
                for (const std::string& id : ids.first) {
                    if (id.empty()) {
                        continue;
                    }
                    const std::shared_ptr<R> referenced = Lookup<R>(known, id);
                    if (!referenced) {
                        // One unresolved id fails the record even when the ids before it were
                        // already added.
                        return false;
                    }
                    (element.*add)(referenced);
                }
                return true;
            },
            nullptr};
}

// The record layout of each element type: its typeTag and its properties in
// ascending propertyId.
template <typename T>
struct Layout;

// kTypeTag is the record's first byte and the case label FromStream switches on, so changing it
// would make stored records read as another type or not at all.
template <>
struct Layout<ChargingProfileElement> {
    using T = ChargingProfileElement;
    using P = T::Property;
    // Every profile record carries at least the six owned pairs, since Owned fields are written
    // unconditionally.
    static constexpr unsigned char kTypeTag = 1;
    static const std::vector<Field<T>>& Fields() {
        // Function-local static: built on the first call and then shared by every read and write
        // of this type. The table order is the writing order, and FieldOf finds a field wherever
        // it stands.
        static const std::vector<Field<T>> fields{
            Owned(P::autounlockAc, &T::GetAutounlockAcElement, &T::SetAutounlockAc),
            Owned(P::autounlockDc, &T::GetAutounlockDcElement, &T::SetAutounlockDc),
            References(P::chargingTimer, &T::GetChargingTimers, &T::AddChargingTimer),
            Text(P::customName, &T::GetCustomName, &T::SetCustomName),
            Text(P::electricityTariffId, &T::GetElectricityTariffId, &T::SetElectricityTariffId),
            Text(P::gpsPosition, &T::GetGpsPosition, &T::SetGpsPosition),
            Integer(P::gpsRadius, &T::GetGpsRadius, &T::SetGpsRadius),
            Flag(P::isChargingTimersTemporarilyDisabled, &T::IsChargingTimersTemporarilyDisabled,
                 &T::SetIsChargingTimersTemporarilyDisabled),
            Flag(P::isExternalServiceUsed, &T::IsExternalServiceUsed, &T::SetIsExternalServiceUsed),
            Flag(P::isOwnCurrentUsed, &T::IsOwnCurrentUsed, &T::SetIsOwnCurrentUsed),
            Flag(P::isPreferredChargingUsed, &T::IsPreferredChargingUsed, &T::SetIsPreferredChargingUsed),
            Flag(P::isProfileToBeActivated, &T::IsProfileToBeActivated, &T::SetIsProfileToBeActivated),
            Flag(P::isSmartChargingUsed, &T::IsSmartChargingUsed, &T::SetIsSmartChargingUsed),
            Owned(P::maxChargeCurrent, &T::GetMaxChargeCurrentElement, &T::SetMaxChargeCurrent),
            Owned(P::minSoc, &T::GetMinSocElement, &T::SetMinSoc),
            Text(P::postalAddress, &T::GetPostalAddress, &T::SetPostalAddress),
            References(P::preferredChargingTime, &T::GetPreferredChargingTimes, &T::AddPreferredChargingTime),
            // A type above navigationBased could never be removed again.
            Enumerated(P::profileType, &T::GetProfileType, &T::SetProfileType,
                       static_cast<unsigned char>(T::ProfileType::navigationBased)),
            Enumerated(P::restrictionReason, &T::GetRestrictionReason, &T::SetRestrictionReason),
            Owned(P::targetRange, &T::GetTargetRangeElement, &T::SetTargetRange),
            Owned(P::targetSoc, &T::GetTargetSocElement, &T::SetTargetSoc),
        };
        return fields;
    }
};

template <>
struct Layout<ChargingTimerElement> {
    using T = ChargingTimerElement;
    using P = T::Property;
    // The only owned field is targetSoc, so a timer record lacking that pair is refused.
    static constexpr unsigned char kTypeTag = 2;
    static const std::vector<Field<T>>& Fields() {
        static const std::vector<Field<T>> fields{
            Names(P::cyclicWeekdays, &T::GetCyclicWeekdays, &T::SetCyclicWeekdays),
            Text(P::departureDate, &T::GetDepartureDate, &T::SetDepartureDate),
            Text(P::departureTime, &T::GetDepartureTime, &T::SetDepartureTime),
            Flag(P::isChargingOptionActivated, &T::IsChargingOptionActivated, &T::SetIsChargingOptionActivated),
            Flag(P::isClimatingOptionActivated, &T::IsClimatingOptionActivated, &T::SetIsClimatingOptionActivated),
            Flag(P::isCyclic, &T::IsCyclic, &T::SetIsCyclic),
            Flag(P::isTimerActivated, &T::IsTimerActivated, &T::SetIsTimerActivated),
            Enumerated(P::restrictionReason, &T::GetRestrictionReason, &T::SetRestrictionReason),
            Owned(P::targetSoc, &T::GetTargetSocElement, &T::SetTargetSoc),
        };
        return fields;
    }
};

template <>
struct Layout<NextChargingTimerElement> {
    using T = NextChargingTimerElement;
    using P = T::Property;
    // Three owned controls, for estimated finish and start time and for the skip state.
    // nextChargingTimer is a plain Reference, so it may be empty.
    static constexpr unsigned char kTypeTag = 3;
    static const std::vector<Field<T>>& Fields() {
        static const std::vector<Field<T>> fields{
            Owned(P::estimatedFinishTimeDate, &T::GetEstimatedFinishTimeDateElement, &T::SetEstimatedFinishTimeDate),
            Owned(P::estimatedStartTimeDate, &T::GetEstimatedStartTimeDateElement, &T::SetEstimatedStartTimeDate),
            Reference(P::nextChargingTimer, &T::GetNextChargingTimer, &T::SetNextChargingTimer),
            Owned(P::skipTimerState, &T::GetSkipTimerStateElement, &T::SetSkipTimerState),
            Enumerated(P::targetReachable, &T::GetTargetReachable, &T::SetTargetReachable),
        };
        return fields;
    }
};

template <>
struct Layout<PreferredChargingTimeElement> {
    using T = PreferredChargingTimeElement;
    using P = T::Property;
    // With no owned fields, an element with no property set gives a record with no pairs and a
    // head count of 1.
    static constexpr unsigned char kTypeTag = 4;
    static const std::vector<Field<T>>& Fields() {
        static const std::vector<Field<T>> fields{
            Text(P::endTime, &T::GetEndTime, &T::SetEndTime),
            Flag(P::isActivated, &T::IsActivated, &T::SetIsActivated),
            Text(P::startTime, &T::GetStartTime, &T::SetStartTime),
        };
        return fields;
    }
};

// The value is a member of the base both models' reset markers share.
template <>
struct Layout<ResetToFactoryDataElement> {
    using T = ResetToFactoryDataElement;
    using P = T::Property;
    static constexpr unsigned char kTypeTag = 5;
    static const std::vector<Field<T>>& Fields() {
        // The template arguments are spelled out because &T::GetResetToFactoryData names a
        // base-class member, so deduction alone would make T the base and yield a Field of the
        // wrong type for this vector.
        static const std::vector<Field<T>> fields{
            Enumerated<T, P, T::ResetToFactoryData>(P::resetToFactoryData, &T::GetResetToFactoryData,
                                                    &T::SetResetToFactoryData),
        };
        return fields;
    }
};

template <>
struct Layout<SettingElement> {
    using T = SettingElement;
    using P = T::Property;
    // activeProfile is a plain Reference, so a setting with no active profile is written as the
    // empty id and reads back as null.
    static constexpr unsigned char kTypeTag = 6;
    static const std::vector<Field<T>>& Fields() {
        static const std::vector<Field<T>> fields{
            Reference(P::activeProfile, &T::GetActiveProfile, &T::SetActiveProfile),
        };
        return fields;
    }
};

template <>
struct Layout<SwitchControlElement> {
    using T = SwitchControlElement;
    using P = T::Property;
    // No owned fields: every pair here is written only when its property is marked set.
    static constexpr unsigned char kTypeTag = 7;
    static const std::vector<Field<T>>& Fields() {
        static const std::vector<Field<T>> fields{
            Enumerated(P::restrictionReason, &T::GetRestrictionReason, &T::SetRestrictionReason),
            Enumerated(P::switchValue, &T::GetSwitchValue, &T::SetSwitchValue),
            Names(P::switchValueConfiguration, &T::GetSwitchValueConfiguration, &T::SetSwitchValueConfiguration),
        };
        return fields;
    }
};

// The numbers and the restriction reason of value controls and value
// indications are members of their common base: the helpers are told T.
template <>
struct Layout<ValueControlElement> {
    using T = ValueControlElement;
    using P = T::Property;
    static constexpr unsigned char kTypeTag = 8;
    static const std::vector<Field<T>>& Fields() {
        // unitDistance is left to deduction, unlike the fields inherited from the common base.
        static const std::vector<Field<T>> fields{
            Integer<T>(P::currentValue, &T::GetCurrentValue, &T::SetCurrentValue),
            Integer<T>(P::maxValue, &T::GetMaxValue, &T::SetMaxValue),
            Integer<T>(P::minValue, &T::GetMinValue, &T::SetMinValue),
            Integer<T>(P::resolution, &T::GetResolution, &T::SetResolution),
            Enumerated<T, P, T::RestrictionReason>(P::restrictionReason, &T::GetRestrictionReason,
                                                   &T::SetRestrictionReason),
            Enumerated(P::unitDistance, &T::GetUnitDistance, &T::SetUnitDistance),
        };
        return fields;
    }
};

template <>
struct Layout<ValueIndicationElement> {
    using T = ValueIndicationElement;
    using P = T::Property;
    static constexpr unsigned char kTypeTag = 9;
    static const std::vector<Field<T>>& Fields() {
        // Same as value controls, plus dateTimeValue and minus unitDistance.
        static const std::vector<Field<T>> fields{
            Integer<T>(P::currentValue, &T::GetCurrentValue, &T::SetCurrentValue),
            Text(P::dateTimeValue, &T::GetDateTimeValue, &T::SetDateTimeValue),
            Integer<T>(P::maxValue, &T::GetMaxValue, &T::SetMaxValue),
            Integer<T>(P::minValue, &T::GetMinValue, &T::SetMinValue),
            Integer<T>(P::resolution, &T::GetResolution, &T::SetResolution),
            Enumerated<T, P, T::RestrictionReason>(P::restrictionReason, &T::GetRestrictionReason,
                                                   &T::SetRestrictionReason),
        };
        return fields;
    }
};

template <typename T>
bool IsWritten(const Field<T>& field, const T& element) {
    // IsPropertySet is reached through model::Element with the raw one-byte id, so the table ids
    // must match the ids the element marks when its setters run.
    return field.owned || static_cast<const model::Element&>(element).IsPropertySet(field.id);
}

template <typename T>
const Field<T>* FieldOf(unsigned char id) {
    // A linear search over at most 21 entries; an id absent from the table gives null, which fails
    // the record on reading.
    const std::vector<Field<T>>& fields = Layout<T>::Fields();
    const auto found =
        std::find_if(fields.begin(), fields.end(), [id](const Field<T>& field) { return field.id == id; });
    // Points into the static table, so it stays valid for the whole run.
    return found == fields.end() ? nullptr : &*found;
}

// Writes the record of element when it is of type T.
template <typename T>
struct Writer {
    static bool Write(const ChargingManagementExtendedSchema& schema,
                      const std::shared_ptr<const model::Element>& element, OutputStream& out) {
        // A spec name that matches while the dynamic type differs gives false here without writing
        // anything.
        const auto typed = std::dynamic_pointer_cast<const T>(element);
        // Goes on to the typed ToStream overload, which checks for null and calls WriteRecord.
        return typed && schema.ToStream(typed, out);
    }
};

}  // namespace

template <typename T>
bool ChargingManagementExtendedSchema::WriteRecord(const T& element, OutputStream& out) const {
    const std::vector<Field<T>>& fields = Layout<T>::Fields();
    // The pairs to be written: each owned field plus each field whose property is set.
    const auto pairs = std::count_if(fields.begin(), fields.end(),
                                     [&element](const Field<T>& field) { return IsWritten(field, element); });
    // The head's count is one more than the number of pairs. Example: a ChargingProfileElement
    // with only customName set has 6 owned + 1 = 7 pairs and a count of 8. With at most 21 fields
    // the count stays within one byte.
    if (!AppendRecordHead(Layout<T>::kTypeTag, static_cast<unsigned char>(pairs + 1), element.GetID(), out)) {
        return false;
    }
    for (const Field<T>& field : fields) {
        // IsWritten is asked again here and must give the same answer as during counting, or the
        // head's count and the pairs written would disagree.
        if (IsWritten(field, element) && !(Append(field.id, out) && field.write(*this, element, out))) {
            return false;
        }
    }
    return true;
}

template <typename T>
ChargingManagementExtendedSchema::Read ChargingManagementExtendedSchema::ReadRecord(InputStream& in,
                                                                                    const KnownElements& known) const {
    // The propertyId is checked against the type's table before anything
    // else sees it: flag numbers above 63 do not exist.
    Read read = ExtractRecord<T>(in, [this, &known](T& element, unsigned char id, InputStream& stream) {
        // The id is looked up before any bytes of its value are read, so an unknown id fails at
        // once.
        const Field<T>* const field = FieldOf<T>(id);
        return field != nullptr && field->read(*this, element, stream, known);
    });
    // Any failed pair, or a failure inside ExtractRecord, gives (null, false) and drops the partly
    // built element.
    if (!read.second) {
        return {nullptr, false};
    }
    const T& element = static_cast<const T&>(*read.first);
    // Runs after all pairs, since owned pairs may come in any order. Example: a timer record
    // without its targetSoc pair reads cleanly pair by pair but is refused here.
    for (const Field<T>& field : Layout<T>::Fields()) {
        if (field.owned && !field.holds_control(element)) {
            return {nullptr, false};
        }
    }
    return read;
}

bool ChargingManagementExtendedSchema::ToStream(const std::shared_ptr<const Element>& element,
                                                OutputStream& out) const {
    using Write =
        bool (*)(const ChargingManagementExtendedSchema&, const std::shared_ptr<const Element>&, OutputStream&);
    // The names are compared with GetSpecName exactly; a linear scan of nine entries picks the
    // writer.
    static const std::pair<const char*, Write> kWriters[] = {
        {"chargingProfiles", &Writer<ChargingProfileElement>::Write},
        {"chargingTimers", &Writer<ChargingTimerElement>::Write},
        {"nextChargingTimers", &Writer<NextChargingTimerElement>::Write},
        {"preferredChargingTimes", &Writer<PreferredChargingTimeElement>::Write},
        {"resetToFactoryData", &Writer<ResetToFactoryDataElement>::Write},
        {"settings", &Writer<SettingElement>::Write},
        {"switchControls", &Writer<SwitchControlElement>::Write},
        {"valueControls", &Writer<ValueControlElement>::Write},
        {"valueIndications", &Writer<ValueIndicationElement>::Write},
    };
    // A null element gives false before its spec name is read.
    if (!element) {
        return false;
    }
    const std::string& name = element->GetSpecName();
    for (const auto& writer : kWriters) {
        if (name == writer.first) {
            // The first matching name decides; no other entry is tried if that writer fails.
            return writer.second(*this, element, out);
        }
    }
    // A spec name outside the model writes nothing and gives false.
    return false;
}

// Defines, for one element type, the typed ToStream overload (false for null) and the matching
// T##FromStream, both forwarding to the templates. WriteRecord and ReadRecord are defined only in
// this file, so every instantiation of them happens here.
#define ZUL_CME_SCHEMA_TYPE(T)                                                                                  \
    bool ChargingManagementExtendedSchema::ToStream(const std::shared_ptr<const T>& element, OutputStream& out) \
        const {                                                                                                 \
        return element && WriteRecord(*element, out);                                                           \
    }                                                                                                           \
    ChargingManagementExtendedSchema::Read ChargingManagementExtendedSchema::T##FromStream(                     \
        InputStream& in, const KnownElements& known) const {                                                    \
        return ReadRecord<T>(in, known);                                                                        \
    }

// A new element type needs a line here, a Layout, an entry in kWriters, a case in FromStream and
// the matching declarations in the header.
ZUL_CME_SCHEMA_TYPE(ChargingProfileElement)
ZUL_CME_SCHEMA_TYPE(ChargingTimerElement)
ZUL_CME_SCHEMA_TYPE(NextChargingTimerElement)
ZUL_CME_SCHEMA_TYPE(PreferredChargingTimeElement)
ZUL_CME_SCHEMA_TYPE(ResetToFactoryDataElement)
ZUL_CME_SCHEMA_TYPE(SettingElement)
ZUL_CME_SCHEMA_TYPE(SwitchControlElement)
ZUL_CME_SCHEMA_TYPE(ValueControlElement)
ZUL_CME_SCHEMA_TYPE(ValueIndicationElement)

#undef ZUL_CME_SCHEMA_TYPE

ChargingManagementExtendedSchema::Read ChargingManagementExtendedSchema::FromStream(InputStream& in,
                                                                                    const KnownElements& known) const {
    // The typeTag is the first byte; if it cannot be read, the record fails before any type is
    // chosen.
    const auto tag = ExtractByte(in);
    if (!tag.second) {
        return {nullptr, false};
    }
    // The cases use the kTypeTag constants, so reader and writer share one source for each tag,
    // and two Layouts with the same tag would not compile as duplicate case labels.
    switch (tag.first) {
        case Layout<ChargingProfileElement>::kTypeTag:
            return ChargingProfileElementFromStream(in, known);
        case Layout<ChargingTimerElement>::kTypeTag:
            return ChargingTimerElementFromStream(in, known);
        case Layout<NextChargingTimerElement>::kTypeTag:
            return NextChargingTimerElementFromStream(in, known);
        case Layout<PreferredChargingTimeElement>::kTypeTag:
            return PreferredChargingTimeElementFromStream(in, known);
        case Layout<ResetToFactoryDataElement>::kTypeTag:
            return ResetToFactoryDataElementFromStream(in, known);
        case Layout<SettingElement>::kTypeTag:
            return SettingElementFromStream(in, known);
        case Layout<SwitchControlElement>::kTypeTag:
            return SwitchControlElementFromStream(in, known);
        case Layout<ValueControlElement>::kTypeTag:
            return ValueControlElementFromStream(in, known);
        case Layout<ValueIndicationElement>::kTypeTag:
            return ValueIndicationElementFromStream(in, known);
        // An unknown tag fails without reading further; the stream is left just after the tag
        // byte.
        default:
            return {nullptr, false};
    }
}

}  // namespace v1
}  // namespace charging_management_extended_model
}  // namespace basic_functions
