#ifndef ARA_PER_EXCEPTION_PHYSICAL_STORAGE_ERROR_H
#define ARA_PER_EXCEPTION_PHYSICAL_STORAGE_ERROR_H

#include <stdexcept>
#include <string>

namespace ara {
namespace per {

/// A storage medium operation failed. `what()` names the operation, the key or
/// folder and the reason as the errno name (for example "ENOSPC").
class ExceptionPhysicalStorageError : public std::runtime_error {
public:
    ExceptionPhysicalStorageError(const std::string& message, int error_number)
        : std::runtime_error(message), m_error_number(error_number) {}

    /// The errno value behind the failure.
    int ErrorNumber() const noexcept { return m_error_number; }

private:
    int m_error_number;
};

}  // namespace per
}  // namespace ara

#endif  // ARA_PER_EXCEPTION_PHYSICAL_STORAGE_ERROR_H
