#ifndef BASIC_FUNCTIONS_MODEL_RESET_TO_FACTORY_DATA_BASE_H
#define BASIC_FUNCTIONS_MODEL_RESET_TO_FACTORY_DATA_BASE_H

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_properties.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>

namespace basic_functions {
namespace model {

enum class ResetToFactoryDataProperty : std::uint64_t {
    resetToFactoryData = 1,
};

/// Whether a model's data is still as the system made it (origin) or changed since.
enum class ResetToFactoryDataValue : int { origin = 0, notOrigin = 1 };

/// The names of the property and of the values, built at program start.
extern const EnumMap<ResetToFactoryDataProperty> kResetToFactoryDataPropertyNames;
extern const EnumMap<ResetToFactoryDataValue> kResetToFactoryDataValueNames;

/// The reset-to-factory marker that a model holds once. Derived, the
/// element class, gives its resource name (`kSpecName`) and whether its
/// `Update` opens a batch of its own (`kUpdateOpensBatch`), and names this
/// a friend.
template <typename Derived>
class ResetToFactoryDataBase : public Element {
public:
    using Property = ResetToFactoryDataProperty;
    using ResetToFactoryData = ResetToFactoryDataValue;

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property) {
        return NameOrUnknown(kResetToFactoryDataPropertyNames, property);
    }
    /// The property of that exact name; 2 for any other text.
    static Property FromString(const std::string& name) {
        return ValueOr(kResetToFactoryDataPropertyNames, name, Property{kPropertyCount + 1});
    }
    static Property FromString(const char* name) {
        return ValueOr(kResetToFactoryDataPropertyNames, name, Property{kPropertyCount + 1});
    }
    static error_code::Resource ErrorType() { return error_code::Resource::ResetToFactoryData; }

    ResetToFactoryDataBase& operator=(const ResetToFactoryDataBase&) = delete;
    ~ResetToFactoryDataBase() override = default;

    const std::string& GetSpecName() const override {
        static const std::string name = Derived::kSpecName;
        return name;
    }

    void Added() {}
    void Removed() {}

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(PropertyBit(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(PropertyBit(property)); }
    /// resetToFactoryData: origin, unmarked, notified; any other number does nothing.
    void ClearProperty(Property property) { ResetField(*this, m_values, property); }

    /// Copies the value when set in other, without a check, and notifies
    /// once, also when nothing was copied. Where the class opens no batch of
    /// its own, inside a caller's batch it only leaves the notification
    /// pending. True.
    bool Update(const Derived& other) {
        if constexpr (Derived::kUpdateOpensBatch) {
            return UpdateSetFields(*this, m_values, other, other.m_values);
        } else {
            CopySetFields(*this, m_values, other, other.m_values);
            NotifyObservers();
            return true;
        }
    }
    /// Flags and value; ids are not compared.
    bool operator==(const Derived& other) const {
        return SamePropertyMarks(*this, other) && SameFields(m_values, other.m_values);
    }
    bool operator!=(const Derived& other) const { return !(*this == other); }

    ResetToFactoryData GetResetToFactoryData() const { return m_values.resetToFactoryData; }
    /// "origin" or "notOrigin"; "unknown" for a value outside the table.
    const std::string& GetResetToFactoryDataString() const {
        return NameOrUnknown(kResetToFactoryDataValueNames, m_values.resetToFactoryData);
    }
    /// Any value that fits the stored byte (0 to 255), in the table or not;
    /// marks and notifies.
    bool SetResetToFactoryData(ResetToFactoryData value) {
        return StoreProperty(*this, m_values.resetToFactoryData, value, Property::resetToFactoryData);
    }
    /// Exactly "origin" or "notOrigin".
    bool SetResetToFactoryData(const std::string& name) {
        return kResetToFactoryDataValueNames.Contains(name) &&
               SetResetToFactoryData(kResetToFactoryDataValueNames.GetValue(name));
    }

protected:
    /// origin, unset; an empty id gives a new UUID.
    explicit ResetToFactoryDataBase(const std::string& id) : Element(id), m_values() {}
    /// Same id, value and flags; no observers.
    ResetToFactoryDataBase(const ResetToFactoryDataBase& other) : Element(other.GetID()), m_values(other.m_values) {
        CopyPropertyMarks(other, *this);
    }

    /// A new element with the given id (empty: new UUID), this one's value and flags.
    std::unique_ptr<Derived> CopyWithId(const std::string& id) const {
        auto copy = std::make_unique<Derived>(id);
        copy->m_values = m_values;
        CopyPropertyMarks(*this, *copy);
        return copy;
    }

private:
    static constexpr std::uint64_t kPropertyCount = 1;

    struct Values {
        ResetToFactoryData resetToFactoryData = ResetToFactoryData::origin;

        static auto Fields() {
            return std::make_tuple(Field(Property::resetToFactoryData, &Values::resetToFactoryData));
        }
    };

    Values m_values;
};

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_RESET_TO_FACTORY_DATA_BASE_H
