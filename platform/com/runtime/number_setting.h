#ifndef AC_COM_RUNTIME_NUMBER_SETTING_H
#define AC_COM_RUNTIME_NUMBER_SETTING_H

#include <initializer_list>
#include <optional>
#include <ostream>

namespace ac {
namespace com {
namespace runtime {

/// A whole-number setting of the environment.
struct Number_setting {
    const char* name;
    long min;
    long max;
    long fallback;  ///< when unset or empty
};

/// The stack's own: its trace level and its thread pool.
constexpr Number_setting k_trace_level_setting{"ZUL_COM_TRACE_LEVEL", 0, 6, 4};
constexpr Number_setting k_pool_threads_setting{"ZUL_COM_POOL_THREADS", 1, 256, 4};

/// The setting's value: its fallback when unset, nothing when set to
/// anything else than a whole number from min to max.
std::optional<long> read_setting(const Number_setting& setting);

/// One line on `errors` for each of `settings` set to a value it does not
/// take; false if there was one. Read at the start, before logging is set up,
/// so that a mistyped setting stops the start instead of going unnoticed.
bool check_settings(std::initializer_list<Number_setting> settings, std::ostream& errors);

}  // namespace runtime
}  // namespace com
}  // namespace ac

#endif  // AC_COM_RUNTIME_NUMBER_SETTING_H
