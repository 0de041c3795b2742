#ifndef BASIC_FUNCTIONS_MODEL_ELEMENT_PROPERTIES_H
#define BASIC_FUNCTIONS_MODEL_ELEMENT_PROPERTIES_H

// Small pieces that every element class repeats: name lookups with the
// answers for names and numbers outside a table, the accepting end of a
// setter, and the property-set flags of copies and comparisons.

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/enum_map.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace basic_functions {
namespace model {

/// The text of a property number or value that is not in a class's table.
inline const std::string& UnknownName() noexcept {
    static const std::string unknown = "unknown";
    return unknown;
}

/// The name of value, or "unknown" when the table does not hold it.
template <typename E>
const std::string& NameOrUnknown(const EnumMap<E>& map, E value) noexcept {
    return map.Contains(value) ? map.GetName(value) : UnknownName();
}

/// The value of name, or absent when the table does not hold it.
template <typename E>
E ValueOr(const EnumMap<E>& map, const std::string& name, E absent) noexcept {
    return map.Contains(name) ? map.GetValue(name) : absent;
}

/// The same for a NUL-terminated text; a null pointer is no name.
template <typename E>
E ValueOr(const EnumMap<E>& map, const char* name, E absent) {
    return name == nullptr ? absent : ValueOr(map, std::string(name), absent);
}

/// The flag bit of a property (property numbers are below 64).
template <typename Property>
constexpr unsigned char PropertyBit(Property property) noexcept {
    return static_cast<unsigned char>(property);
}

/// Stores an accepted value, marks its property set and notifies; true.
template <typename Value, typename Property>
bool StoreProperty(Element& element, Value& field, Value value, Property property) {
    field = std::move(value);
    element.MarkPropertyAsSet(PropertyBit(property));
    element.NotifyObservers();
    return true;
}

/// Puts a property back to its default, clears its mark and notifies.
template <typename Value, typename Property>
void ResetProperty(Element& element, Value& field, Value value, Property property) {
    field = std::move(value);
    element.ClearProperty(PropertyBit(property));
    element.NotifyObservers();
}

/// The body of an element class's `Update`: in one batch, copies each of the
/// properties 1 to count that is set in other, in ascending order, with
/// copy(property) and marks it set in element; notifies once, also when
/// nothing was copied. True.
template <typename Property, typename Copy>
bool UpdateSetProperties(Element& element, const Element& other, std::uint64_t count, Copy&& copy) {
    element.BeginUpdate();
    for (std::uint64_t number = 1; number <= count; ++number) {
        if (other.IsPropertySet(static_cast<unsigned char>(number))) {
            copy(static_cast<Property>(number));
            element.MarkPropertyAsSet(static_cast<unsigned char>(number));
        }
    }
    element.NotifyObservers();
    element.FinishUpdate();
    return true;
}

constexpr std::size_t kPropertyFlagCount = 64;

/// Gives to all 64 property-set flags of `to` the values of those of `from`.
inline void CopyPropertyMarks(const Element& from, Element& to) noexcept {
    for (std::size_t bit = 0; bit < kPropertyFlagCount; ++bit) {
        if (from.IsPropertySet(static_cast<unsigned char>(bit))) {
            to.MarkPropertyAsSet(static_cast<unsigned char>(bit));
        } else {
            to.ClearProperty(static_cast<unsigned char>(bit));
        }
    }
}

/// Whether all 64 property-set flags of the two elements are equal.
inline bool SamePropertyMarks(const Element& a, const Element& b) noexcept {
    for (std::size_t bit = 0; bit < kPropertyFlagCount; ++bit) {
        if (a.IsPropertySet(static_cast<unsigned char>(bit)) != b.IsPropertySet(static_cast<unsigned char>(bit))) {
            return false;
        }
    }
    return true;
}

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_ELEMENT_PROPERTIES_H
