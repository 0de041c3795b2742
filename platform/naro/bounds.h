#ifndef NARO_BOUNDS_H
#define NARO_BOUNDS_H

#include "posix/connection_admission.h"

#include <chrono>
#include <cstddef>

namespace naro {

/// What the HTTP face holds at most, each with its value and what happens
/// when it is reached: the members are the entries of naro/bounds_list.h,
/// where a bound is added, and nothing else (a unit test fails on a member
/// declared here). The configuration file sets those that are not constants
/// (Settings); docs/rest.md gives the same table.
struct Bounds {
#define NARO_BOUND(unit, type, member, value, key, lowest, highest) type member{value};
#define NARO_FIXED_BOUND(unit, type, member, value) static constexpr type member{value};
#include "naro/bounds_list.h"
#undef NARO_BOUND
#undef NARO_FIXED_BOUND
};

}  // namespace naro

#endif  // NARO_BOUNDS_H
