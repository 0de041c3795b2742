#ifndef BASIC_FUNCTIONS_MODEL_DO_EQUAL_COMPARE_H
#define BASIC_FUNCTIONS_MODEL_DO_EQUAL_COMPARE_H

#include <cstddef>
#include <memory>
#include <vector>

namespace basic_functions {
namespace model {

/// True when the two lists that getter returns for a and b have the same
/// length and hold the same objects, position by position (no comparison
/// by value).
template <typename T, typename Item>
bool DoEqualCompare(const T& a, const T& b, std::vector<std::shared_ptr<Item>> (T::*getter)() const) {
    const std::vector<std::shared_ptr<Item>> left = (a.*getter)();
    const std::vector<std::shared_ptr<Item>> right = (b.*getter)();
    if (left.size() != right.size()) {
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (left[i] != right[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_DO_EQUAL_COMPARE_H
