#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_PREFERRED_CHARGING_TIME_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_PREFERRED_CHARGING_TIME_ELEMENT_H

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/element_values.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace basic_functions {
namespace charging_management_extended_model {

/// One daily time window preferred for charging. Collection "preferredChargingTimes".
class PreferredChargingTimeElement : public model::Element {
public:
    enum class Property : std::uint64_t {
        endTime = 1,
        isActivated = 2,
        startTime = 3,
    };

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property);
    /// The property of that exact name; 4 for any other text.
    static Property FromString(const std::string& name);
    static Property FromString(const char* name);
    static error_code::Resource ErrorType() { return error_code::Resource::PreferredChargingTimes; }

    /// Every property at its default and unset; an empty id gives a new UUID.
    explicit PreferredChargingTimeElement(const std::string& id);
    /// As by id, then init(*this); its result is not used.
    PreferredChargingTimeElement(const std::string& id, const std::function<bool(PreferredChargingTimeElement&)>& init);
    /// Same id, values and property-set flags; no observers.
    PreferredChargingTimeElement(const PreferredChargingTimeElement& other);
    PreferredChargingTimeElement& operator=(const PreferredChargingTimeElement&) = delete;
    ~PreferredChargingTimeElement() override;

    const std::string& GetSpecName() const override;

    /// A new element with the given id (empty: new UUID), this one's values and flags.
    std::unique_ptr<PreferredChargingTimeElement> DeepCopy(const std::string& id) const;

    void Added() {}
    void Removed() {}

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(static_cast<unsigned char>(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(static_cast<unsigned char>(property)); }
    /// Back to the default, unmarked, notified; a number that is no property does nothing.
    void ClearProperty(Property property);

    /// Copies every property set in other and notifies once.
    bool Update(const PreferredChargingTimeElement& other);
    /// Flags and values; ids are not compared.
    bool operator==(const PreferredChargingTimeElement& other) const;
    bool operator!=(const PreferredChargingTimeElement& other) const { return !(*this == other); }

    /// hh:mm:ss followed by the vehicle's zone offset, or "Z".
    const std::string& GetEndTime() const { return m_values.endTime; }
    /// Refused unless a time of day (`CheckTime`); stores it with the
    /// vehicle's current zone offset in place of its own (`PatchZTime`).
    bool SetEndTime(const std::string& time);
    bool IsActivated() const { return m_values.isActivated; }
    bool SetIsActivated(bool activated);
    const std::string& GetStartTime() const { return m_values.startTime; }
    /// As `SetEndTime`.
    bool SetStartTime(const std::string& time);

private:
    friend struct model::ElementValues<PreferredChargingTimeElement>;

    struct Values {
        std::string endTime{};
        bool isActivated = false;
        std::string startTime{};

        static auto Fields() {
            return std::make_tuple(model::Field(Property::endTime, &Values::endTime),
                                   model::Field(Property::isActivated, &Values::isActivated),
                                   model::Field(Property::startTime, &Values::startTime));
        }
    };

    PreferredChargingTimeElement(const std::string& id, const Values& values);

    Values m_values;

    static constexpr std::uint64_t kPropertyCount = 3;
    static const model::EnumMap<Property> m_properties_enum_map;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_PREFERRED_CHARGING_TIME_ELEMENT_H
