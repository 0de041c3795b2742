#ifndef BASIC_FUNCTIONS_MODEL_ELEMENT_PROPERTIES_H
#define BASIC_FUNCTIONS_MODEL_ELEMENT_PROPERTIES_H

// Small pieces that every element class repeats: name lookups with the
// answers for names and numbers outside a table, the accepting end of a
// setter, the property-set flags of copies and comparisons, and the table of
// a class's plain values.
//
// An element class keeps its plain values (numbers, flags, texts, lists,
// shared references) in one private aggregate `Values`, each field with its
// default written there and nowhere else, and lists them once, in property
// order, in `Values::Fields()`:
//
//     struct Values {
//         long minValue = 0;
//         Unit unit = Unit::km;
//
//         static auto Fields() {
//             return std::make_tuple(model::Field(Property::minValue, &Values::minValue),
//                                    model::Field(Property::unit, &Values::unit));
//         }
//     };
//     Values m_values;
//
// Constructors take `m_values()` or copy `m_values` whole; `ClearProperty` is
// `ResetField` (back to the default in `Values{}`), `Update` is
// `UpdateSetFields` or `CopySetFields`, `operator==` is `SamePropertyMarks`
// and `SameFields`. A field missing from `Fields()` stops the build.
//
// Adding a property: the enumerator (and the class's property count), its
// name in the class's name table, the field with its default in `Values`, its
// entry in `Fields()`, its getter and its setter (`StoreProperty`). Owned
// control elements and observer registrations are no plain values: they stay
// members of their own, handled where the class copies, clears and compares.

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/record_limits.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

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

/// Stores an accepted value, marks its property set and notifies; true. An
/// enumerated value that a stored record cannot hold in its one byte (below
/// 0 or above 255) is refused: false, nothing changed, nobody notified.
template <typename Value, typename Property>
bool StoreProperty(Element& element, Value& field, Value value, Property property) {
    if constexpr (std::is_enum_v<Value>) {
        if (!FitsRecord(value)) {
            return false;
        }
    }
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

/// Whether every name is in the table.
template <typename E>
bool AllNamed(const EnumMap<E>& map, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!map.Contains(name)) {
            return false;
        }
    }
    return true;
}

/// The names of values, in their order; false, with names incomplete, at
/// the first value that the table does not hold.
template <typename E>
bool NamesOf(const EnumMap<E>& map, const std::vector<E>& values, std::vector<std::string>& names) {
    names.reserve(values.size());
    for (const E value : values) {
        if (!map.Contains(value)) {
            return false;
        }
        names.push_back(map.GetName(value));
    }
    return true;
}

/// One plain property: its number and its field in the class's `Values`.
template <typename Property, typename Values, typename T>
struct FieldEntry {
    Property property;
    T Values::*member;
};

template <typename Property, typename Values, typename T>
constexpr FieldEntry<Property, Values, T> Field(Property property, T Values::*member) noexcept {
    return {property, member};
}

namespace field_detail {

// Converts to any field type; only named in unevaluated operands.
struct AnyField {
    template <typename T>
    operator T() const;  // NOLINT(google-explicit-constructor)
};

template <typename Values, typename Indices, typename = void>
struct BracesFit : std::false_type {};

template <typename Values, std::size_t... I>
struct BracesFit<Values, std::index_sequence<I...>, std::void_t<decltype(Values{(void(I), AnyField{})...})>>
    : std::true_type {};

/// The number of fields of the aggregate Values.
template <typename Values, std::size_t N = 0>
constexpr std::size_t FieldCount() {
    if constexpr (BracesFit<Values, std::make_index_sequence<N + 1>>::value) {
        return FieldCount<Values, N + 1>();
    } else {
        return N;
    }
}

template <typename Values>
constexpr bool ListsEveryField() {
    return FieldCount<Values>() == std::tuple_size<decltype(Values::Fields())>::value;
}

template <typename Values, typename Visit>
void ForEachField(Visit&& visit) {
    static_assert(std::is_aggregate<Values>::value, "Values must be a plain aggregate");
    static_assert(ListsEveryField<Values>(), "every field of Values needs its entry in Values::Fields()");
    std::apply([&visit](const auto&... field) { (visit(field), ...); }, Values::Fields());
}

}  // namespace field_detail

/// Equal by value: both missing, or both present and equal.
template <typename T>
bool SameValue(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return *a == *b;
}

/// How `SameFields` compares one field: by value, through shared elements too.
template <typename T>
bool SameField(const T& a, const T& b) {
    return a == b;
}

template <typename T>
bool SameField(const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
    return SameValue(a, b);
}

template <typename T>
bool SameField(const std::vector<std::shared_ptr<T>>& a, const std::vector<std::shared_ptr<T>>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const std::shared_ptr<T>& x, const std::shared_ptr<T>& y) { return SameValue(x, y); });
}

/// Whether all fields of the two are equal.
template <typename Values>
bool SameFields(const Values& a, const Values& b) {
    bool same = true;
    field_detail::ForEachField<Values>(
        [&](const auto& field) { same = same && SameField(a.*(field.member), b.*(field.member)); });
    return same;
}

/// `ResetProperty` of the field of property, to its default in `Values{}`;
/// true when property names a field.
template <typename Values, typename Property>
bool ResetField(Element& element, Values& values, Property property) {
    bool found = false;
    field_detail::ForEachField<Values>([&](const auto& field) {
        if (field.property == property) {
            ResetProperty(element, values.*(field.member), Values{}.*(field.member), property);
            found = true;
        }
    });
    return found;
}

/// Copies each field whose property is set in other and marks it set in
/// element, in field order; notifies nobody.
template <typename Values>
void CopySetFields(Element& element, Values& values, const Element& other, const Values& other_values) {
    field_detail::ForEachField<Values>([&](const auto& field) {
        const unsigned char bit = PropertyBit(field.property);
        if (other.IsPropertySet(bit)) {
            element.MarkPropertyAsSet(bit);
            values.*(field.member) = other_values.*(field.member);
        }
    });
}

/// The `Update` of a class whose properties are all fields: in one batch,
/// `CopySetFields`; notifies once, also when nothing was copied. True.
template <typename Values>
bool UpdateSetFields(Element& element, Values& values, const Element& other, const Values& other_values) {
    element.BeginUpdate();
    CopySetFields(element, values, other, other_values);
    element.NotifyObservers();
    element.FinishUpdate();
    return true;
}

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_ELEMENT_PROPERTIES_H
