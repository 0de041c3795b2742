#ifndef ARA_REST_OGM_OBJECT_H
#define ARA_REST_OGM_OBJECT_H

#include "ara/rest/exceptions.h"
#include "ara/rest/ogm/value.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ara {
namespace rest {
namespace ogm {

/// One named value of an Object. Never holds an empty pointer.
class Field {
public:
    /// Throws InvalidArgumentException for an empty value pointer.
    Field(std::string name, Pointer<Value> value);

    const std::string& GetName() const noexcept { return m_name; }
    const Value& GetValue() const noexcept { return *m_value; }
    Value& GetValue() noexcept { return *m_value; }
    /// Throws InvalidArgumentException for an empty value pointer.
    void SetValue(Pointer<Value> value);

private:
    std::string m_name;
    Pointer<Value> m_value;
};

/// A JSON object: fields in append order, a name may occur more than once.
class Object final : public Value {
public:
    static constexpr Kind kKind = Kind::kObject;

    Object() noexcept : Value(kKind) {}

    /// Appends a field, also when one of that name exists; throws
    /// InvalidArgumentException for an empty value pointer.
    void AddField(std::string name, Pointer<Value> value);
    /// Replaces the value of the first field of that name, or appends one.
    void SetField(std::string_view name, Pointer<Value> value);
    /// Removes every field of that name; returns how many were removed.
    std::size_t RemoveField(std::string_view name) noexcept;

    bool HasField(std::string_view name) const noexcept { return FindField(name) != nullptr; }
    /// The first field of that name, or nullptr.
    const Field* FindField(std::string_view name) const noexcept;
    Field* FindField(std::string_view name) noexcept;

    std::size_t GetSize() const noexcept { return m_fields.size(); }
    const std::vector<Field>& GetFields() const noexcept { return m_fields; }
    std::vector<Field>& GetFields() noexcept { return m_fields; }

    void Clear() noexcept { m_fields.clear(); }
    void Reserve(std::size_t fields) { m_fields.reserve(fields); }

    /// Deep copy, every node from `allocator`.
    Pointer<Object> Clone(Allocator* allocator = GetDefaultAllocator()) const;

private:
    std::vector<Field> m_fields;
};

namespace detail {
[[noreturn]] void ThrowNoField(std::string_view name);
}  // namespace detail

/// The value of the first direct field that has this name and holds a T.
/// Throws DataModelException "Field '<name>' does not exist" when there is
/// none; a field of the name but another type does not count (Int and Real
/// are distinct types).
template <typename T>
const T& Get(const Object& object, std::string_view name) {
    for (const Field& field : object.GetFields()) {
        if (field.GetName() == name) {
            if (const T* value = field.GetValue().template As<T>()) {
                return *value;
            }
        }
    }
    detail::ThrowNoField(name);
}

template <typename T>
T& Get(Object& object, std::string_view name) {
    return const_cast<T&>(Get<T>(static_cast<const Object&>(object), name));
}

}  // namespace ogm
}  // namespace rest
}  // namespace ara

#endif  // ARA_REST_OGM_OBJECT_H
