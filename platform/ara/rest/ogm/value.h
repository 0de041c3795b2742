#ifndef ARA_REST_OGM_VALUE_H
#define ARA_REST_OGM_VALUE_H

#include "ara/rest/allocator.h"

#include <cstdint>
#include <string>
#include <utility>

namespace ara {
namespace rest {
namespace ogm {

/// A node of the object graph: one JSON value. The kind is fixed at
/// construction, so type checks need no dynamic_cast.
class Value {
public:
    enum class Kind : std::uint8_t { kNull, kBool, kInt, kReal, kString, kArray, kObject };

    virtual ~Value() = default;

    Kind GetKind() const noexcept { return m_kind; }

    /// The node as T (String, Int, ...), or nullptr when it is of another kind.
    template <typename T>
    const T* As() const noexcept {
        return m_kind == T::kKind ? static_cast<const T*>(this) : nullptr;
    }
    template <typename T>
    T* As() noexcept {
        return m_kind == T::kKind ? static_cast<T*>(this) : nullptr;
    }

protected:
    explicit Value(Kind kind) noexcept : m_kind(kind) {}
    Value(const Value&) = default;
    Value& operator=(const Value&) = default;

private:
    Kind m_kind;
};

/// Deep copy of a node with all that it holds, every node from `allocator`.
Pointer<Value> Clone(const Value& value, Allocator* allocator = GetDefaultAllocator());

/// Same kind and same contents, field order and array order included. Int
/// and Real never compare equal.
bool operator==(const Value& a, const Value& b) noexcept;
inline bool operator!=(const Value& a, const Value& b) noexcept {
    return !(a == b);
}

class Null final : public Value {
public:
    static constexpr Kind kKind = Kind::kNull;
    Null() noexcept : Value(kKind) {}
};

/// A scalar node holding one T.
template <typename T, Value::Kind K>
class Scalar final : public Value {
public:
    static constexpr Kind kKind = K;
    using ValueType = T;

    Scalar() : Value(kKind), m_value() {}
    explicit Scalar(T value) : Value(kKind), m_value(std::move(value)) {}

    const T& GetValue() const noexcept { return m_value; }
    void SetValue(T value) { m_value = std::move(value); }

private:
    T m_value;
};

using Bool = Scalar<bool, Value::Kind::kBool>;
/// A JSON integer: signed 64-bit.
using Int = Scalar<std::int64_t, Value::Kind::kInt>;
/// A JSON number with fraction or exponent.
using Real = Scalar<double, Value::Kind::kReal>;
/// Text as bytes; meant to be UTF-8, but any bytes are kept.
using String = Scalar<std::string, Value::Kind::kString>;

}  // namespace ogm
}  // namespace rest
}  // namespace ara

#endif  // ARA_REST_OGM_VALUE_H
