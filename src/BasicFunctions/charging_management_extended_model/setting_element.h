#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_SETTING_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_SETTING_ELEMENT_H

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

class ChargingProfileElement;

/// The single "settings" element of the charging model: the active charging
/// profile, held by pointer to the very profile the model stores. A change of
/// that profile's values is no change of the settings element.
///
/// After the active profile is removed from the model the property may read
/// as set while `GetActiveProfile()` is empty: readers check the pointer.
class SettingElement : public model::Element {
public:
    enum class Property : std::uint64_t {
        activeProfile = 1,
    };

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property);
    /// The property of that exact name; 2 for any other text.
    static Property FromString(const std::string& name);
    static Property FromString(const char* name);
    static error_code::Resource ErrorType() { return error_code::Resource::Settings; }

    /// No active profile, unset; an empty id gives a new UUID.
    explicit SettingElement(const std::string& id);
    /// As by id, then init(*this); its result is not used.
    SettingElement(const std::string& id, const std::function<bool(SettingElement&)>& init);
    /// Same id and flags; shares the same active-profile object.
    SettingElement(const SettingElement& other);
    SettingElement& operator=(const SettingElement&) = delete;
    ~SettingElement() override;

    const std::string& GetSpecName() const override;

    void Added() {}
    void Removed() {}

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(static_cast<unsigned char>(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(static_cast<unsigned char>(property)); }
    /// activeProfile: no active profile, unmarked, notified; any other number does nothing.
    void ClearProperty(Property property);

    /// Takes over other's profile pointer when set there; notifies once.
    bool Update(const SettingElement& other);
    /// Flags, then the active profiles by value (both none, or equal profiles).
    bool operator==(const SettingElement& other) const;
    bool operator!=(const SettingElement& other) const { return !(*this == other); }

    /// Empty when there is no active profile.
    std::shared_ptr<ChargingProfileElement> GetActiveProfile() const { return m_values.activeProfile; }
    /// Accepts every pointer, the empty one and the one already held; marks and notifies.
    bool SetActiveProfile(const std::shared_ptr<ChargingProfileElement>& profile);
    /// The model's profile with this id; false, nothing changed, when the model holds none.
    bool SetActiveProfileByID(const std::string& id);

private:
    friend struct model::ElementValues<SettingElement>;

    struct Values {
        std::shared_ptr<ChargingProfileElement> activeProfile{};

        static auto Fields() { return std::make_tuple(model::Field(Property::activeProfile, &Values::activeProfile)); }
    };

    Values m_values;

    static constexpr std::uint64_t kPropertyCount = 1;
    static const model::EnumMap<Property> m_properties_enum_map;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_SETTING_ELEMENT_H
