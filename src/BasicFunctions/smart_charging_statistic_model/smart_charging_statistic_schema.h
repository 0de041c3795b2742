#ifndef BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_SMART_CHARGING_STATISTIC_SCHEMA_H
#define BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_SMART_CHARGING_STATISTIC_SCHEMA_H

#include "BasicFunctions/model/schema.h"

#include <memory>
#include <utility>

namespace basic_functions {
namespace smart_charging_statistic_model {

class ChargingHistorieElement;
class PowerCurveElement;
class PowerPlanElement;
class ResetToFactoryDataElement;

namespace v1 {

/// Version 1 of the statistic's stored records. Type tags: 1 history,
/// 2 power curve, 3 power plan, 4 reset marker; one pair per set property,
/// enumeration values as one byte. No references between elements.
class SmartChargingStatisticSchema : public model::serialize::Schema {
public:
    using Schema::Append;
    using ReadResult = std::pair<std::shared_ptr<model::Element>, bool>;

    ~SmartChargingStatisticSchema() override;

    unsigned char Version() const override { return 1; }
    /// Picks the writer by the element's spec name; false for any other type.
    bool ToStream(const std::shared_ptr<const model::Element>& element,
                  model::serialize::OutputStream& out) const override;
    /// Reads the type tag and the record of that type; (empty, false) for
    /// any other tag or at the end of the data.
    ReadResult FromStream(model::serialize::InputStream& in,
                          const model::serialize::KnownElements& known) const override;

    bool ToStream(const std::shared_ptr<const ChargingHistorieElement>& element,
                  model::serialize::OutputStream& out) const;
    bool ToStream(const std::shared_ptr<const PowerCurveElement>& element, model::serialize::OutputStream& out) const;
    bool ToStream(const std::shared_ptr<const PowerPlanElement>& element, model::serialize::OutputStream& out) const;
    bool ToStream(const std::shared_ptr<const ResetToFactoryDataElement>& element,
                  model::serialize::OutputStream& out) const;

    // Each reads the record after its type tag. A value that the setter
    // refuses leaves its property unset and does not fail the record.
    ReadResult ChargingHistorieElementFromStream(model::serialize::InputStream& in,
                                                 const model::serialize::KnownElements& known) const;
    ReadResult PowerCurveElementFromStream(model::serialize::InputStream& in,
                                           const model::serialize::KnownElements& known) const;
    ReadResult PowerPlanElementFromStream(model::serialize::InputStream& in,
                                          const model::serialize::KnownElements& known) const;
    ReadResult ResetToFactoryDataElementFromStream(model::serialize::InputStream& in,
                                                   const model::serialize::KnownElements& known) const;

protected:
    /// The record after its type tag; (empty, false) for a tag this version does not know.
    virtual ReadResult RecordOfTag(unsigned char tag, model::serialize::InputStream& in,
                                   const model::serialize::KnownElements& known) const;
    template <typename T>
    bool Write(const T& element, unsigned char type_tag, model::serialize::OutputStream& out) const;
    template <typename T>
    ReadResult Read(model::serialize::InputStream& in) const;
    /// A reading (`VehicleReadingElement`): a history's record under tag 5.
    bool WriteReading(const std::shared_ptr<const model::Element>& element, model::serialize::OutputStream& out) const;
    ReadResult ReadReading(model::serialize::InputStream& in) const;
};

}  // namespace v1

namespace v2 {

/// Version 2: the records of version 1, and type tag 5, a reading of the
/// vehicle's statistic feed (`VehicleReadingElement`), stored as a history's
/// properties under the id of its feed. Read only: earlier builds of this
/// one wrote the statistic so when it held readings, which now go under a
/// key of their own (`readings::VehicleReadingsSchema`), so that a build of
/// version 1 alone reads every statistic.
class SmartChargingStatisticSchema : public v1::SmartChargingStatisticSchema {
public:
    ~SmartChargingStatisticSchema() override;

    unsigned char Version() const override { return 2; }
    bool ToStream(const std::shared_ptr<const model::Element>& element,
                  model::serialize::OutputStream& out) const override;
    using v1::SmartChargingStatisticSchema::ToStream;

protected:
    ReadResult RecordOfTag(unsigned char tag, model::serialize::InputStream& in,
                           const model::serialize::KnownElements& known) const override;
};

}  // namespace v2

namespace readings {

/// The record of the vehicle's last readings, stored apart from the
/// statistic: version 1, type tag 5 alone, as in version 2 of the statistic.
class VehicleReadingsSchema : public v1::SmartChargingStatisticSchema {
public:
    ~VehicleReadingsSchema() override;

    unsigned char Version() const override { return 1; }
    /// A reading; false for any other element.
    bool ToStream(const std::shared_ptr<const model::Element>& element,
                  model::serialize::OutputStream& out) const override;
    using v1::SmartChargingStatisticSchema::ToStream;

protected:
    ReadResult RecordOfTag(unsigned char tag, model::serialize::InputStream& in,
                           const model::serialize::KnownElements& known) const override;
};

}  // namespace readings
}  // namespace smart_charging_statistic_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_SMART_CHARGING_STATISTIC_SCHEMA_H
