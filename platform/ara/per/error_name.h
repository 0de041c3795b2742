#ifndef ARA_PER_ERROR_NAME_H
#define ARA_PER_ERROR_NAME_H

#include "posix/error_name.h"

namespace ara {
namespace per {

/// The symbolic name of an errno value ("ENOSPC"), or "errno <n>" for a value
/// the C library does not name.
using posix::ErrorName;

}  // namespace per
}  // namespace ara

#endif  // ARA_PER_ERROR_NAME_H
