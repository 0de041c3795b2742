#ifndef BASIC_FUNCTIONS_MODEL_ELEMENT_VALUES_H
#define BASIC_FUNCTIONS_MODEL_ELEMENT_VALUES_H

// The operations that element classes repeat over their plain values
// (model/element_properties.h): name lookups, copies, update, comparison.

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/element_properties.h"

#include <memory>
#include <string>

namespace basic_functions {
namespace model {

/// The operations of an element class X over its `Values`. For the name
/// lookups X (or the class that numbers X's properties) has `Property`,
/// `kPropertyCount` and `m_properties_enum_map`; for the others X has
/// `m_values` and a constructor `X(id, Values)`. X names this a friend.
template <typename X>
struct ElementValues {
    using Property = typename X::Property;

    /// The name; "unknown" for a number that is no property.
    static const std::string& ToString(Property property) { return NameOrUnknown(X::m_properties_enum_map, property); }

    /// The property of that exact name; one past the last for any other text.
    template <typename Text>
    static Property FromString(const Text& name) {
        return ValueOr(X::m_properties_enum_map, name, Property{X::kPropertyCount + 1});
    }

    /// A new element with the given id (empty: new UUID) and the values and
    /// flags of from; no observers.
    static std::unique_ptr<X> Copy(const X& from, const std::string& id) {
        std::unique_ptr<X> copy(new X(id, from.m_values));
        CopyPropertyMarks(from, *copy);
        return copy;
    }

    /// Back to the default, unmarked, notified; true when property names a field.
    static bool Clear(X& element, Property property) { return ResetField(element, element.m_values, property); }

    /// Copies every property set in other, without a check, and marks it;
    /// then notifies once, also when nothing was copied. Opens no batch of
    /// its own: inside a caller's batch it only leaves the notification
    /// pending. True.
    static bool Update(X& element, const X& other) {
        CopySetFields(element, element.m_values, other, other.m_values);
        element.NotifyObservers();
        return true;
    }

    /// `Update` inside a batch of its own: the observers hear of it once
    /// when it ends. True.
    static bool UpdateInBatch(X& element, const X& other) {
        return UpdateSetFields(element, element.m_values, other, other.m_values);
    }

    /// Flags and values; ids are not compared.
    static bool Equal(const X& a, const X& b) { return SamePropertyMarks(a, b) && SameFields(a.m_values, b.m_values); }
};

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_ELEMENT_VALUES_H
