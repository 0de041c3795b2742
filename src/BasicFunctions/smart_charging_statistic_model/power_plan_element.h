#ifndef BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_POWER_PLAN_ELEMENT_H
#define BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_POWER_PLAN_ELEMENT_H

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"
#include "BasicFunctions/smart_charging_statistic_model/element_values.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace basic_functions {
namespace smart_charging_statistic_model {

/// The planned power course of a session ("powerPlans"): item i of
/// timestamp is the time from which item i of plannedPower applies (the
/// lengths are not checked against each other). Enters the statistic only
/// from a stored statistic.
class PowerPlanElement : public model::Element {
public:
    enum class Property : std::uint64_t {
        chargingHistoryId = 1,
        plannedPower = 2,
        timestamp = 3,
    };

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property);
    /// The property of that exact name; 4 for any other text.
    static Property FromString(const std::string& name);
    static Property FromString(const char* name);
    static error_code::Resource ErrorType() { return error_code::Resource::PowerPlans; }

    /// Every property at its initial value and unset; an empty id gives a new UUID.
    explicit PowerPlanElement(const std::string& id);
    /// As by id, then init(*this); its result is not used.
    PowerPlanElement(const std::string& id, const std::function<bool(PowerPlanElement&)>& init);
    /// Same id, values and flags; no observers.
    PowerPlanElement(const PowerPlanElement& other);
    PowerPlanElement& operator=(const PowerPlanElement&) = delete;
    ~PowerPlanElement() override;

    const std::string& GetSpecName() const override;

    /// A new element with the given id (empty: new UUID), this one's values and flags.
    std::unique_ptr<PowerPlanElement> DeepCopy(const std::string& id) const;

    void Added() {}
    void Removed() {}

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(model::PropertyBit(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(model::PropertyBit(property)); }
    /// Back to the initial value, unmarked, notified; a number that is no property does nothing.
    void ClearProperty(Property property);

    /// Copies every property set in other, without any check; notifies once
    /// (inside a caller's batch only marks the notification pending).
    bool Update(const PowerPlanElement& other);
    /// Flags and values; ids are not compared.
    bool operator==(const PowerPlanElement& other) const;
    bool operator!=(const PowerPlanElement& other) const { return !(*this == other); }

    std::int64_t GetChargingHistoryId() const { return m_values.chargingHistoryId; }
    const std::vector<std::int64_t>& GetPlannedPower() const { return m_values.plannedPower; }
    const std::vector<std::string>& GetTimestamp() const { return m_values.timestamp; }

    /// 0 to 4294967295.
    bool SetChargingHistoryId(std::int64_t value);
    /// Every item -50000 to 400000, at most 255 items; the empty list is accepted.
    bool SetPlannedPower(const std::vector<std::int64_t>& values);
    /// Every item a date-time text as `CheckDateTime` accepts it, at most 255
    /// items; the empty list is accepted.
    bool SetTimestamp(const std::vector<std::string>& values);

private:
    friend struct ElementValues<PowerPlanElement>;

    static constexpr std::uint64_t kPropertyCount = 3;

    struct Values {
        std::int64_t chargingHistoryId = 0;
        std::vector<std::int64_t> plannedPower;
        std::vector<std::string> timestamp;

        static auto Fields() {
            return std::make_tuple(model::Field(Property::chargingHistoryId, &Values::chargingHistoryId),
                                   model::Field(Property::plannedPower, &Values::plannedPower),
                                   model::Field(Property::timestamp, &Values::timestamp));
        }
    };

    PowerPlanElement(const std::string& id, const Values& values);

    Values m_values;

    static const model::EnumMap<Property> m_properties_enum_map;
};

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_POWER_PLAN_ELEMENT_H
