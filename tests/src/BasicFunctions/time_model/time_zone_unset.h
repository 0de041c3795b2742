#ifndef TESTS_BASIC_FUNCTIONS_TIME_MODEL_TIME_ZONE_UNSET_H
#define TESTS_BASIC_FUNCTIONS_TIME_MODEL_TIME_ZONE_UNSET_H

#include <cstdlib>

// The tests run as the process does, without TZ in the environment: the
// time model then switches the process to UTC itself. Runs before main.
inline const bool kTimeZoneUnset = (unsetenv("TZ"), true);

#endif  // TESTS_BASIC_FUNCTIONS_TIME_MODEL_TIME_ZONE_UNSET_H
