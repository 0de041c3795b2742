#ifndef POSIX_SETTING_H
#define POSIX_SETTING_H

#include <cstdlib>

namespace posix {

/// The value of the environment setting `name`, or nullptr when it is unset
/// or empty: every setting of the process takes an empty value as unset.
inline const char* Setting(const char* name) noexcept {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace posix

#endif  // POSIX_SETTING_H
