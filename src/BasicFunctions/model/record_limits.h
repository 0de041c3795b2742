#ifndef BASIC_FUNCTIONS_MODEL_RECORD_LIMITS_H
#define BASIC_FUNCTIONS_MODEL_RECORD_LIMITS_H

#include "BasicFunctions/model/schema.h"

#include <string>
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

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_RECORD_LIMITS_H
