#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_RESET_TO_FACTORY_DATA_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_RESET_TO_FACTORY_DATA_ELEMENT_H

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/element_values.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"

#include <cstdint>
#include <functional>
#include <string>

namespace basic_functions {
namespace charging_management_extended_model {

/// The single "resetToFactoryData" element of the charging model: whether
/// the charging data is still as seeded (origin) or changed since (notOrigin).
class ResetToFactoryDataElement : public model::Element {
public:
    enum class Property : std::uint64_t {
        resetToFactoryData = 1,
    };
    enum class ResetToFactoryData : int { origin = 0, notOrigin = 1 };

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property);
    /// The property of that exact name; 2 for any other text.
    static Property FromString(const std::string& name);
    static Property FromString(const char* name);
    static error_code::Resource ErrorType() { return error_code::Resource::ResetToFactoryData; }

    /// origin, unset; an empty id gives a new UUID.
    explicit ResetToFactoryDataElement(const std::string& id);
    /// As by id, then init(*this); its result is not used.
    ResetToFactoryDataElement(const std::string& id, const std::function<bool(ResetToFactoryDataElement&)>& init);
    /// Same id, value and flags; no observers.
    ResetToFactoryDataElement(const ResetToFactoryDataElement& other);
    ResetToFactoryDataElement& operator=(const ResetToFactoryDataElement&) = delete;
    ~ResetToFactoryDataElement() override;

    const std::string& GetSpecName() const override;

    void Added() {}
    void Removed() {}

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(static_cast<unsigned char>(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(static_cast<unsigned char>(property)); }
    /// resetToFactoryData: origin, unmarked, notified; any other number does nothing.
    void ClearProperty(Property property);

    /// Copies the value when set in other; notifies once.
    bool Update(const ResetToFactoryDataElement& other);
    /// Flags and value; ids are not compared.
    bool operator==(const ResetToFactoryDataElement& other) const;
    bool operator!=(const ResetToFactoryDataElement& other) const { return !(*this == other); }

    ResetToFactoryData GetResetToFactoryData() const { return m_values.resetToFactoryData; }
    /// "origin" or "notOrigin"; "unknown" for a value outside the table.
    const std::string& GetResetToFactoryDataString() const;
    /// Stores any value; marks and notifies.
    bool SetResetToFactoryData(ResetToFactoryData value);
    /// Refused unless exactly "origin" or "notOrigin".
    bool SetResetToFactoryData(const std::string& name);

private:
    friend struct model::ElementValues<ResetToFactoryDataElement>;

    struct Values {
        ResetToFactoryData resetToFactoryData = ResetToFactoryData::origin;

        static auto Fields() {
            return std::make_tuple(model::Field(Property::resetToFactoryData, &Values::resetToFactoryData));
        }
    };

    Values m_values;

    static const model::EnumMap<ResetToFactoryData> m_reset_to_factory_data_map;
    static constexpr std::uint64_t kPropertyCount = 1;
    static const model::EnumMap<Property> m_properties_enum_map;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_RESET_TO_FACTORY_DATA_ELEMENT_H
