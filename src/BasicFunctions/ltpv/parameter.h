#ifndef BASIC_FUNCTIONS_LTPV_PARAMETER_H
#define BASIC_FUNCTIONS_LTPV_PARAMETER_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace basic_functions {
namespace ltpv {

// Length of the charging-management coding data set; shorter sets are
// invalid, bytes beyond it are ignored.
constexpr std::size_t kCodingDataSetSize = 73;

// Tuning of the charging model, read from the coding data set. Every member
// starts with its built-in default. The comment names the data-set offset;
// u16 fields are big-endian there, flags are true for any non-zero byte.
struct Parameter {
    std::uint8_t p_u8MajorVersion = 2;             // 0
    std::uint8_t p_u8MinorVersion = 0;             // 1
    std::uint8_t p_u8MaxChargingProfiles = 6;      // 2
    std::uint8_t p_u8MaxChargingTimers = 3;        // 3
    bool p_blChargingTimersPerProfile = true;      // 4
    std::uint16_t p_u16GpsRadius = 100;            // 5-6, m
    std::uint8_t p_u8ProfileType = 1;              // 7
    bool p_blProfileToBeActivated = true;          // 8
    bool p_blReserved10 = false;                   // 9
    bool p_blReserved11 = true;                    // 10
    bool p_blReserved12 = false;                   // 11
    bool p_blSmartChargingUsed = false;            // 12
    std::uint8_t p_u8MaxChargeCurrent = 1;         // 13, switch value: max
    std::uint8_t p_u8AutounlockAc = 2;             // 14, switch value: off
    std::uint8_t p_u8AutounlockDc = 3;             // 15, switch value: onPermanent
    std::uint8_t p_u8NumberOfTimers = 3;           // 16
    std::uint8_t p_u8TargetSocCurrentValue = 100;  // 17
    std::uint8_t p_u8TargetSocMinValue = 50;       // 18
    std::uint8_t p_u8TargetSocMaxValue = 100;      // 19
    std::uint8_t p_u8TargetSocResolution = 10;     // 20
    std::uint8_t p_u8MinSocCurrentValue = 0;       // 21
    std::uint8_t p_u8MinSocMinValue = 0;           // 22
    std::uint8_t p_u8MinSocMaxValue = 50;          // 23
    std::uint8_t p_u8MinSocResolution = 10;        // 24

    // Timer templates; weekday masks: bit 0 monday .. bit 6 sunday.
    bool p_blTimer1Activated = false;            // 25
    std::uint8_t p_u8Timer1DepartureHour = 7;    // 26
    std::uint8_t p_u8Timer1DepartureMinute = 0;  // 27
    bool p_blTimer1Cyclic = true;                // 28
    std::uint8_t p_u8Timer1Weekdays = 31;        // 29, Monday to Friday
    bool p_blTimer1ClimatingOption = false;      // 30
    bool p_blTimer1ChargingOption = true;        // 31
    bool p_blTimer2Activated = false;            // 32
    std::uint8_t p_u8Timer2DepartureHour = 9;    // 33
    std::uint8_t p_u8Timer2DepartureMinute = 0;  // 34
    bool p_blTimer2Cyclic = true;                // 35
    std::uint8_t p_u8Timer2Weekdays = 96;        // 36, Saturday and Sunday
    bool p_blTimer2ClimatingOption = false;      // 37
    bool p_blTimer2ChargingOption = true;        // 38
    bool p_blTimer3Activated = false;            // 39
    std::uint8_t p_u8Timer3DepartureHour = 7;    // 40
    std::uint8_t p_u8Timer3DepartureMinute = 0;  // 41
    bool p_blTimer3Cyclic = true;                // 42
    std::uint8_t p_u8Timer3Weekdays = 127;       // 43, every day
    bool p_blTimer3ClimatingOption = false;      // 44
    bool p_blTimer3ChargingOption = true;        // 45

    std::uint8_t p_u8MaxPreferredChargingTimes = 4;         // 46
    std::uint8_t p_u8NumberOfPreferredChargingTimes = 4;    // 47
    bool p_blPreferredChargingTimeActivated = false;        // 48
    std::uint8_t p_u8PreferredChargingTimeStartHour = 22;   // 49
    std::uint8_t p_u8PreferredChargingTimeStartMinute = 0;  // 50
    std::uint8_t p_u8PreferredChargingTimeEndHour = 6;      // 51
    std::uint8_t p_u8PreferredChargingTimeEndMinute = 0;    // 52
    bool p_blGrundprofil = false;                           // 53
    bool p_blReserved55 = true;                             // 54

    std::uint16_t p_u16GeoFarDistance = 5000;   // 55-56, m
    std::uint16_t p_u16GeoNearInterval = 10;    // 57-58, s
    std::uint16_t p_u16GeoMidInterval = 30;     // 59-60, s
    std::uint16_t p_u16GeoFarInterval = 60;     // 61-62, s
    std::uint16_t p_u16GeoNearDistance = 1000;  // 63-64, m

    bool p_blNumberOfPreferredTimesFix = true;         // 65
    bool p_blNumberOfTimersFix = true;                 // 66
    bool p_blPreferredChargingTimesPerProfile = true;  // 67
    bool p_blReserved69 = false;                       // 68
    std::uint8_t p_u8Reserved70 = 2;                   // 69
    std::uint8_t p_u8Reserved71 = 2;                   // 70
    bool p_blStartCmeServer = true;                    // 71
    bool p_blStartEcsServer = true;                    // 72
};

// Reads a coding data set. The flag is false, and the parameter set holds the
// defaults, when the set has fewer than kCodingDataSetSize bytes.
std::pair<Parameter, bool> CreateParameter(const std::vector<std::uint8_t>& bytes);

// The kCodingDataSetSize bytes that read as this set, flags as 0 or 1: one
// text for every set that compares equal, the built-in one included.
std::vector<std::uint8_t> ToCodingDataSet(const Parameter& parameter);

// The process-wide parameter set, the defaults until the first
// SetCurrentParameter. Unlocked: it is replaced only while no other thread
// works on the charging model.
const Parameter& CurrentParameter();
void SetCurrentParameter(const Parameter& parameter);

bool operator==(const Parameter& lhs, const Parameter& rhs);
bool operator!=(const Parameter& lhs, const Parameter& rhs);

}  // namespace ltpv
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_LTPV_PARAMETER_H
