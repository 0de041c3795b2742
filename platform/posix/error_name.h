#ifndef POSIX_ERROR_NAME_H
#define POSIX_ERROR_NAME_H

#include <cstring>
#include <string>

namespace posix {

/// The symbolic name of an errno value ("ENOSPC"), or "errno <n>" for a value
/// the C library does not name.
inline std::string ErrorName(int error_number) {
    const char* name = ::strerrorname_np(error_number);
    return name != nullptr ? std::string(name) : "errno " + std::to_string(error_number);
}

}  // namespace posix

#endif  // POSIX_ERROR_NAME_H
