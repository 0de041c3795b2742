#ifndef ARA_REST_OGM_ARRAY_H
#define ARA_REST_OGM_ARRAY_H

#include "ara/rest/ogm/value.h"

#include <cstddef>
#include <vector>

namespace ara {
namespace rest {
namespace ogm {

/// A JSON array: values in append order.
class Array final : public Value {
public:
    static constexpr Kind kKind = Kind::kArray;

    Array() noexcept : Value(kKind) {}

    /// Appends value; throws InvalidArgumentException for an empty pointer.
    void Append(Pointer<Value> value);

    std::size_t GetSize() const noexcept { return m_values.size(); }
    const std::vector<Pointer<Value>>& GetValues() const noexcept { return m_values; }
    /// The value at index; throws DataModelException when there is none.
    const Value& GetValue(std::size_t index) const;
    Value& GetValue(std::size_t index);

    void Clear() noexcept { m_values.clear(); }

private:
    std::vector<Pointer<Value>> m_values;
};

}  // namespace ogm
}  // namespace rest
}  // namespace ara

#endif  // ARA_REST_OGM_ARRAY_H
