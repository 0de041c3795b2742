#ifndef ARA_PER_KVS_TYPE_H
#define ARA_PER_KVS_TYPE_H

#include <cstdint>
#include <string>
#include <utility>

namespace ara {
namespace per {

/// One value of the key-value storage: a text of any bytes, zero bytes
/// included, and the status of the read that produced it.
class KvsType {
public:
    enum class Status : std::uint8_t {
        kSuccess = 0,
        kNotFound = 1,      // no such key
        kGeneralError = 2,  // the key's file exists but cannot be read as a value
    };

    /// A value to be stored (status success).
    KvsType(std::string value) : m_value(std::move(value)) {}  // NOLINT: implicit by design

    /// A read result without a value.
    explicit KvsType(Status status) : m_status(status) {}

    Status GetStatus() const noexcept { return m_status; }

    /// The value's bytes; empty unless the status is success.
    const std::string& GetString() const noexcept { return m_value; }

private:
    std::string m_value;
    Status m_status{Status::kSuccess};
};

}  // namespace per
}  // namespace ara

#endif  // ARA_PER_KVS_TYPE_H
