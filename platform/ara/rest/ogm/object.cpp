/*
 * Implements the object graph's fields, objects and arrays, together with the free deep Clone and
 * structural equality. Field and Array run every stored child through Checked, so later code such
 * as GetValue, operator== and Clone can dereference children without testing them. Object keeps
 * its fields in a vector in append order. Lookups scan that vector and take the first match, while
 * RemoveField drops every match. Clone recurses through the Array and Object cases, takes each
 * node from one allocator, and throws std::bad_alloc instead of leaving an empty node.
 */
#include "ara/rest/ogm/object.h"

#include "ara/rest/ogm/array.h"

#include <algorithm>
#include <new>
#include <utility>

namespace ara {
namespace rest {
namespace ogm {
namespace {

// Every place that stores a child pointer goes through here: the Field constructor,
// Field::SetValue and Array::Append. A graph built through them therefore never holds an empty
// node.
Pointer<Value> Checked(Pointer<Value> value) {
    if (!value) {
        throw InvalidArgumentException("ogm: a value pointer is empty");
    }
    return value;
}

// MakePointer reports a failed allocation as an empty pointer. Throwing here means Clone either
// finishes or throws, and never returns a graph that contains an empty node.
template <typename T, typename... Args>
Pointer<T> MakeNode(Allocator* allocator, Args&&... args) {
    Pointer<T> node = MakePointer<T>(allocator, std::forward<Args>(args)...);
    if (!node) {
        throw std::bad_alloc();
    }
    return node;
}

// Callers must have compared the kinds first, because As<T> yields nullptr for another kind and
// this dereferences the result. operator== checks the kinds before it dispatches here.
template <typename T>
bool SameScalar(const Value& a, const Value& b) noexcept {
    return a.As<T>()->GetValue() == b.As<T>()->GetValue();
}

}  // namespace

Field::Field(std::string name, Pointer<Value> value) : m_name(std::move(name)), m_value(Checked(std::move(value))) {}

void Field::SetValue(Pointer<Value> value) {
    m_value = Checked(std::move(value));
}

// If the Field constructor throws on an empty pointer, emplace_back leaves m_fields as it was.
void Object::AddField(std::string name, Pointer<Value> value) {
    m_fields.emplace_back(std::move(name), std::move(value));
}

// Only the first match is replaced, and later fields of the same name keep their values. With
// fields a=1, a=2, SetField("a", 3) gives a=3, a=2.
void Object::SetField(std::string_view name, Pointer<Value> value) {
    if (Field* field = FindField(name)) {
        field->SetValue(std::move(value));
    } else {
        AddField(std::string(name), std::move(value));
    }
}

// remove_if moves the kept fields forward in order and leaves the matches in the tail [first,
// end). The tail length is the count returned. With fields [a, b, a] and name a, the vector
// becomes [b] and the result is 2. With no match the result is 0.
std::size_t Object::RemoveField(std::string_view name) noexcept {
    const auto first = std::remove_if(m_fields.begin(), m_fields.end(),
                                      [name](const Field& field) { return field.GetName() == name; });
    const auto removed = static_cast<std::size_t>(m_fields.end() - first);
    m_fields.erase(first, m_fields.end());
    return removed;
}

const Field* Object::FindField(std::string_view name) const noexcept {
    for (const Field& field : m_fields) {
        if (field.GetName() == name) {
            return &field;
        }
    }
    return nullptr;
}

// Delegates to the const lookup so the loop is written once. Casting away const is sound because
// this object is not const.
Field* Object::FindField(std::string_view name) noexcept {
    return const_cast<Field*>(static_cast<const Object*>(this)->FindField(name));
}

// Reserves once for all fields. Each value is deep-copied by the free Clone, which calls back into
// this method for nested objects. Repeated names are copied as they stand and in the same order.
Pointer<Object> Object::Clone(Allocator* allocator) const {
    Pointer<Object> copy = MakeNode<Object>(allocator);
    copy->Reserve(m_fields.size());
    for (const Field& field : m_fields) {
        copy->AddField(field.GetName(), ogm::Clone(field.GetValue(), allocator));
    }
    return copy;
}

void Array::Append(Pointer<Value> value) {
    m_values.push_back(Checked(std::move(value)));
}

// Unlike vector's operator[], an index past the end throws DataModelException naming that index.
const Value& Array::GetValue(std::size_t index) const {
    if (index >= m_values.size()) {
        throw DataModelException("Array index " + std::to_string(index) + " is out of range");
    }
    return *m_values[index];
}

Value& Array::GetValue(std::size_t index) {
    return const_cast<Value&>(static_cast<const Array*>(this)->GetValue(index));
}

// Recursion depth equals the nesting depth of the graph. Scalars are rebuilt from their stored
// value.
Pointer<Value> Clone(const Value& value, Allocator* allocator) {
    switch (value.GetKind()) {
        case Value::Kind::kNull:
            return MakeNode<Null>(allocator);
        case Value::Kind::kBool:
            return MakeNode<Bool>(allocator, value.As<Bool>()->GetValue());
        case Value::Kind::kInt:
            return MakeNode<Int>(allocator, value.As<Int>()->GetValue());
        case Value::Kind::kReal:
            return MakeNode<Real>(allocator, value.As<Real>()->GetValue());
        case Value::Kind::kString:
            return MakeNode<String>(allocator, value.As<String>()->GetValue());
        case Value::Kind::kArray: {
            Pointer<Array> copy = MakeNode<Array>(allocator);
            for (const Pointer<Value>& item : value.As<Array>()->GetValues()) {
                copy->Append(Clone(*item, allocator));
            }
            return copy;
        }
        case Value::Kind::kObject:
            return value.As<Object>()->Clone(allocator);
    }
    throw LogicException("ogm: unknown value kind");
}

// Kinds are compared first, so Int 1 and Real 1.0 are unequal, and SameScalar's As<T> never gets a
// node of another kind.
bool operator==(const Value& a, const Value& b) noexcept {
    if (a.GetKind() != b.GetKind()) {
        return false;
    }
    switch (a.GetKind()) {
        case Value::Kind::kNull:
            return true;
        case Value::Kind::kBool:
            return SameScalar<Bool>(a, b);
        case Value::Kind::kInt:
            return SameScalar<Int>(a, b);
        case Value::Kind::kReal:
            return SameScalar<Real>(a, b);
        case Value::Kind::kString:
            return SameScalar<String>(a, b);
        case Value::Kind::kArray: {
            const auto& left = a.As<Array>()->GetValues();
            const auto& right = b.As<Array>()->GetValues();
            // The four-iterator form of std::equal returns false on different lengths. Each pair
            // of elements compares through a recursive call to this operator.
            return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                              [](const Pointer<Value>& x, const Pointer<Value>& y) { return *x == *y; });
        }
        case Value::Kind::kObject: {
            const auto& left = a.As<Object>()->GetFields();
            const auto& right = b.As<Object>()->GetFields();
            // The comparison depends on order: {a:1, b:2} and {b:2, a:1} are unequal. Names are
            // compared first, then values recursively.
            return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](const Field& x, const Field& y) {
                return x.GetName() == y.GetName() && x.GetValue() == y.GetValue();
            });
        }
    }
    // Reached only when the kind matches none of the cases above.
    return false;
}

namespace detail {

// Declared [[noreturn]], so Get<T> can end on this call without a return statement.
void ThrowNoField(std::string_view name) {
    std::string text = "Field '";
    text.append(name).append("' does not exist");
    throw DataModelException(text);
}

}  // namespace detail
}  // namespace ogm
}  // namespace rest
}  // namespace ara
