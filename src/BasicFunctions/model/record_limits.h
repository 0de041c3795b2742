#ifndef BASIC_FUNCTIONS_MODEL_RECORD_LIMITS_H
#define BASIC_FUNCTIONS_MODEL_RECORD_LIMITS_H

#include "BasicFunctions/model/schema.h"

#include <string>
#include <type_traits>
#include <vector>

namespace basic_functions {
namespace model {

// Text and list setters of the element classes refuse what a stored record
// cannot hold: one such value would make every later save of its model fail.

/// At most 65535 bytes.
inline bool FitsRecord(const std::string& text) noexcept {
    return text.size() <= serialize::Schema::kMaxStringLength;
}

/// At most 255 items, each text fitting on its own.
inline bool FitsRecord(const std::vector<std::string>& texts) noexcept {
    if (texts.size() > serialize::Schema::kMaxListLength) {
        return false;
    }
    for (const std::string& text : texts) {
        if (!FitsRecord(text)) {
            return false;
        }
    }
    return true;
}

/// At most 255 items.
template <typename T>
bool FitsRecord(const std::vector<T>& items) noexcept {
    return items.size() <= serialize::Schema::kMaxListLength;
}

/// An enumerated value fits the one byte a record keeps: 0 to 255. The
/// by-value setters that take any value of their enumeration check this.
template <typename E, typename = std::enable_if_t<std::is_enum_v<E>>>
constexpr bool FitsRecord(E value) noexcept {
    const auto number = static_cast<long long>(value);
    return number >= 0 && number <= 255;
}

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_RECORD_LIMITS_H
