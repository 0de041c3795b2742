#ifndef BASIC_FUNCTIONS_MODEL_GET_UUID_H
#define BASIC_FUNCTIONS_MODEL_GET_UUID_H

#include <string>

namespace basic_functions {
namespace model {

/// A new element id: the text of the version-5 UUID of a per-process random
/// version-4 prefix followed by the decimal value of a process-wide counter.
/// Different on every call of a run; safe to call from any thread.
std::string GetUUID() noexcept;

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_GET_UUID_H
