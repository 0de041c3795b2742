#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_SCHEMA_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_SCHEMA_H

#include "BasicFunctions/model/schema.h"

#include <memory>
#include <utility>

namespace basic_functions {
namespace charging_management_extended_model {

class ChargingProfileElement;
class ChargingTimerElement;
class NextChargingTimerElement;
class PreferredChargingTimeElement;
class ResetToFactoryDataElement;
class SettingElement;
class SwitchControlElement;
class ValueControlElement;
class ValueIndicationElement;

namespace v1 {

/// Version 1 of the stored charging model: one record per element, typeTag
///   1 profile, 2 timer, 3 next timer, 4 preferred time, 5 reset to factory,
///   6 setting, 7 switch control, 8 value control, 9 value indication.
/// A record holds a pair for every property the element marks as set; the
/// references to owned control elements are written in every record.
/// References are ids, resolved on reading against the known elements and
/// the records read before, so a referenced element must come first.
///
/// Reading refuses a record that an older or newer writer could not have
/// made: an unknown propertyId (0 included), a profile type above 2, an
/// owned control element that is missing or named by the empty id.
class ChargingManagementExtendedSchema : public model::serialize::Schema {
public:
    using Element = model::Element;
    using InputStream = model::serialize::InputStream;
    using KnownElements = model::serialize::KnownElements;
    using OutputStream = model::serialize::OutputStream;
    using Read = std::pair<std::shared_ptr<Element>, bool>;

    unsigned char Version() const override { return 1; }

    /// By the element's spec name; false, writing nothing, for a type that
    /// is not part of the charging model.
    bool ToStream(const std::shared_ptr<const Element>& element, OutputStream& out) const override;
    bool ToStream(const std::shared_ptr<const ChargingProfileElement>& element, OutputStream& out) const;
    bool ToStream(const std::shared_ptr<const ChargingTimerElement>& element, OutputStream& out) const;
    bool ToStream(const std::shared_ptr<const NextChargingTimerElement>& element, OutputStream& out) const;
    bool ToStream(const std::shared_ptr<const PreferredChargingTimeElement>& element, OutputStream& out) const;
    bool ToStream(const std::shared_ptr<const ResetToFactoryDataElement>& element, OutputStream& out) const;
    bool ToStream(const std::shared_ptr<const SettingElement>& element, OutputStream& out) const;
    bool ToStream(const std::shared_ptr<const SwitchControlElement>& element, OutputStream& out) const;
    bool ToStream(const std::shared_ptr<const ValueControlElement>& element, OutputStream& out) const;
    bool ToStream(const std::shared_ptr<const ValueIndicationElement>& element, OutputStream& out) const;

    /// Reads the typeTag, then the record of that type; (null, false) for a
    /// typeTag other than 1 to 9.
    Read FromStream(InputStream& in, const KnownElements& known) const override;

    // The rest of one record after its typeTag.
    Read ChargingProfileElementFromStream(InputStream& in, const KnownElements& known) const;
    Read ChargingTimerElementFromStream(InputStream& in, const KnownElements& known) const;
    Read NextChargingTimerElementFromStream(InputStream& in, const KnownElements& known) const;
    Read PreferredChargingTimeElementFromStream(InputStream& in, const KnownElements& known) const;
    Read ResetToFactoryDataElementFromStream(InputStream& in, const KnownElements& known) const;
    Read SettingElementFromStream(InputStream& in, const KnownElements& known) const;
    Read SwitchControlElementFromStream(InputStream& in, const KnownElements& known) const;
    Read ValueControlElementFromStream(InputStream& in, const KnownElements& known) const;
    Read ValueIndicationElementFromStream(InputStream& in, const KnownElements& known) const;

private:
    template <typename T>
    bool WriteRecord(const T& element, OutputStream& out) const;
    template <typename T>
    Read ReadRecord(InputStream& in, const KnownElements& known) const;
};

}  // namespace v1
}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHARGING_MANAGEMENT_EXTENDED_SCHEMA_H
