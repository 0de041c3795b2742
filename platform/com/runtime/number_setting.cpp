/*
 * Reads whole-number settings from the environment through posix::Setting and refuses any text
 * that is not a plain decimal number inside the setting's range. check_settings reports every
 * refused setting.
 */
#include "com/runtime/number_setting.h"

#include "posix/setting.h"

#include <cerrno>
#include <cstdlib>

namespace ac {
namespace com {
namespace runtime {

std::optional<long> read_setting(const Number_setting& setting) {
    const char* text = posix::Setting(setting.name);
    // Null means the setting is unset.
    if (text == nullptr) {
        return setting.fallback;
    }
    // strtol alone would take leading blanks and a sign before nothing.
    if (*text != '-' && (*text < '0' || *text > '9')) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // "12abc" stops at 'a', so `*end` is not the terminator and the value is refused. "300" for
    // the pool threads exceeds its maximum of 256 and is refused too. A number too large for long
    // sets ERANGE.
    if (end == text || *end != '\0' || errno == ERANGE || value < setting.min || value > setting.max) {
        return std::nullopt;
    }
    return value;
}

bool check_settings(std::initializer_list<Number_setting> settings, std::ostream& errors) {
    bool taken = true;
    for (const Number_setting& setting : settings) {
        if (!read_setting(setting)) {
            errors << setting.name << "=" << std::getenv(setting.name) << " refused: " << setting.name
                   << " takes a whole number from " << setting.min << " to " << setting.max
                   << " (unset: " << setting.fallback << ")" << std::endl;
            // The loop keeps going, so a single pass reports every refused setting.
            taken = false;
        }
    }
    return taken;
}

}  // namespace runtime
}  // namespace com
}  // namespace ac
