#ifndef ARA_PER_ERROR_NAME_H
#define ARA_PER_ERROR_NAME_H

#include <cstring>
#include <string>

namespace ara {
namespace per {

/// The symbolic name of an errno value ("ENOSPC"), or "errno <n>" for a value
/// the C library does not name.
inline std::string ErrorName(int error_number) {
    const char* name = ::strerrorname_np(error_number);
    return name != nullptr ? std::string(name) : "errno " + std::to_string(error_number);
}

}  // namespace per
}  // namespace ara

#endif  // ARA_PER_ERROR_NAME_H
