#ifndef ARA_PER_KVS_TYPE_H
#define ARA_PER_KVS_TYPE_H

#include <cstdint>
#include <string>
#include <utility>

namespace ara {
namespace per {

/// One value of the key-value storage: a text of any bytes, zero bytes
/// included, and the status of the read that produced it; a read that found
/// the key's file but no value says why.
class KvsType {
public:
    enum class Status : std::uint8_t {
        kSuccess = 0,
        kNotFound = 1,      // no such key
        kGeneralError = 2,  // the key's file exists but is no value: no regular file, too large
        // The key's file exists but could not be opened or read this time (no
        // descriptor, no memory, an I/O error): what it holds is unknown.
        kPhysicalStorageError = 3,
    };

    /// A value to be stored (status success).
    KvsType(std::string value) : m_value(std::move(value)) {}  // NOLINT: implicit by design

    /// A read result without a value; `reason` tells why a found file is none,
    /// `error_number` which errno kept it from being read.
    explicit KvsType(Status status, std::string reason = {}, int error_number = 0)
        : m_status(status), m_reason(std::move(reason)), m_error_number(error_number) {}

    Status GetStatus() const noexcept { return m_status; }

    /// The value's bytes; empty unless the status is success.
    const std::string& GetString() const noexcept { return m_value; }

    /// For kGeneralError and kPhysicalStorageError: why the file gave no value
    /// ("a FIFO, not a file", "cannot be opened: EMFILE").
    const std::string& GetReason() const noexcept { return m_reason; }

    /// For kPhysicalStorageError: the errno of the failed open or read.
    int GetErrorNumber() const noexcept { return m_error_number; }

private:
    std::string m_value;
    Status m_status{Status::kSuccess};
    std::string m_reason;
    int m_error_number{0};
};

}  // namespace per
}  // namespace ara

#endif  // ARA_PER_KVS_TYPE_H
