#ifndef BASIC_FUNCTIONS_MODEL_ERROR_CODE_H
#define BASIC_FUNCTIONS_MODEL_ERROR_CODE_H

#include <cstdint>

namespace basic_functions {
namespace error_code {

/// The kind of REST request that failed (bits 24-31); 0 until the REST layer stamps it.
enum class Domain : std::uint8_t {
    Add = 1,
    Update = 2,
    Remove = 3,
};

/// The element type concerned (bits 16-23), as each element class's `ErrorType()` answers.
enum class Resource : std::uint8_t {
    ChargingProfiles = 1,
    ChargingTimers = 2,
    NextChargingTimers = 3,
    PreferredChargingTimes = 4,
    ResetToFactoryData = 5,
    Settings = 6,
    SwitchControls = 7,
    ValueControls = 8,
    ValueIndications = 9,
    ChargingHistories = 10,
    PowerCurves = 11,
    PowerPlans = 12,
};

/// Why the operation failed (bits 8-15).
enum class Reason : std::uint8_t {
    ElementAlreadyExists = 1,
    ElementNotFound = 2,
    UpdateFailed = 3,
    TooManyProfiles = 4,
    TooManyTimers = 5,
    TooManyPreferredTimes = 6,
    InvalidValue = 7,
    DepartureNotInFuture = 8,
    DepartureTooFarInFuture = 9,
    DepartureInvalidForCyclicTimer = 10,
    ParameterUnknown = 11,
    ParameterMissing = 12,
    ParameterForbidden = 13,
    ReferenceMissing = 14,
    ResourceReadonly = 15,
    ResourceUpdateonly = 16,
    NumberOfTimersFix = 17,
    NumberOfPreferredTimesFix = 18,
    BaseprofileDeletionForbidden = 19,
    NoGeoPosAvailable = 20,
    IdenticalGeoPos = 21,
    BaseProfileContainsNoGeoPos = 22,
    MultipleWeekdaysForNonCyclicTimer = 23,
};

/// Packs one 32-bit error code: domain × 2^24 + resource × 2^16 + reason × 2^8
/// + property. Each `<<` overwrites its own byte and leaves the others; a code
/// of 0 means no error.
class Builder {
public:
    constexpr Builder() noexcept : m_code(0) {}
    /// Continues an existing code, so that a later layer adds its part.
    constexpr explicit Builder(std::uint32_t code) noexcept : m_code(code) {}

    constexpr Builder& operator<<(const Domain& domain) noexcept {
        return Store(24, static_cast<std::uint8_t>(domain));
    }
    constexpr Builder& operator<<(const Resource& resource) noexcept {
        return Store(16, static_cast<std::uint8_t>(resource));
    }
    constexpr Builder& operator<<(const Reason& reason) noexcept { return Store(8, static_cast<std::uint8_t>(reason)); }
    /// The element class's property number; 0 = no property.
    constexpr Builder& operator<<(const unsigned char& property) noexcept { return Store(0, property); }

    /// The four parts as plain numbers 0-255; 0 = none.
    constexpr unsigned int GetDomain() const noexcept { return Byte(24); }
    constexpr unsigned int GetResource() const noexcept { return Byte(16); }
    constexpr unsigned int GetReason() const noexcept { return Byte(8); }
    constexpr unsigned int GetProperty() const noexcept { return Byte(0); }

    constexpr std::uint32_t GetCode() const noexcept { return m_code; }
    constexpr operator unsigned int() const noexcept { return m_code; }

private:
    constexpr Builder& Store(unsigned shift, std::uint8_t value) noexcept {
        m_code = (m_code & ~(std::uint32_t{0xff} << shift)) | (std::uint32_t{value} << shift);
        return *this;
    }
    constexpr std::uint8_t Byte(unsigned shift) const noexcept { return static_cast<std::uint8_t>(m_code >> shift); }

    std::uint32_t m_code;
};

}  // namespace error_code
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_ERROR_CODE_H
