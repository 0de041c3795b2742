/*
 * Converts between the coding data set's bytes and a Parameter, and holds the one process-wide
 * current Parameter. ForEachField is the single table of members and byte offsets, and reading,
 * writing and equality all walk it. The member's type picks the ReadField or WriteField overload:
 * a u8 takes one byte, a flag reads non-zero as true and writes 0 or 1, and a u16 takes two bytes,
 * high byte first. CreateParameter checks the length before any byte is read, so the accessors
 * below do no bounds checks of their own.
 */
#include "BasicFunctions/ltpv/parameter.h"

namespace basic_functions {
namespace ltpv {

namespace {

// The one list of all fields with their data-set offsets: calls
// visit(member pointer, offset) for each field in data-set order.
template <typename Visit>
void ForEachField(Visit&& visit) {
    // Offsets must agree with the header's field comments. A u16 uses its offset and the one after
    // it, so the next field starts two bytes later. Adding a line here covers reading, writing and
    // comparing together.
    visit(&Parameter::p_u8MajorVersion, 0);
    visit(&Parameter::p_u8MinorVersion, 1);
    visit(&Parameter::p_u8MaxChargingProfiles, 2);
    visit(&Parameter::p_u8MaxChargingTimers, 3);
    visit(&Parameter::p_blChargingTimersPerProfile, 4);
    // GpsRadius fills bytes 5 and 6, which is why ProfileType sits at 7.
    visit(&Parameter::p_u16GpsRadius, 5);
    visit(&Parameter::p_u8ProfileType, 7);
    visit(&Parameter::p_blProfileToBeActivated, 8);
    visit(&Parameter::p_blReserved10, 9);
    visit(&Parameter::p_blReserved11, 10);
    visit(&Parameter::p_blReserved12, 11);
    visit(&Parameter::p_blSmartChargingUsed, 12);
    visit(&Parameter::p_u8MaxChargeCurrent, 13);
    visit(&Parameter::p_u8AutounlockAc, 14);
    visit(&Parameter::p_u8AutounlockDc, 15);
    visit(&Parameter::p_u8NumberOfTimers, 16);
    visit(&Parameter::p_u8TargetSocCurrentValue, 17);
    visit(&Parameter::p_u8TargetSocMinValue, 18);
    visit(&Parameter::p_u8TargetSocMaxValue, 19);
    visit(&Parameter::p_u8TargetSocResolution, 20);
    visit(&Parameter::p_u8MinSocCurrentValue, 21);
    visit(&Parameter::p_u8MinSocMinValue, 22);
    visit(&Parameter::p_u8MinSocMaxValue, 23);
    visit(&Parameter::p_u8MinSocResolution, 24);
    visit(&Parameter::p_blTimer1Activated, 25);
    visit(&Parameter::p_u8Timer1DepartureHour, 26);
    visit(&Parameter::p_u8Timer1DepartureMinute, 27);
    visit(&Parameter::p_blTimer1Cyclic, 28);
    visit(&Parameter::p_u8Timer1Weekdays, 29);
    visit(&Parameter::p_blTimer1ClimatingOption, 30);
    visit(&Parameter::p_blTimer1ChargingOption, 31);
    visit(&Parameter::p_blTimer2Activated, 32);
    visit(&Parameter::p_u8Timer2DepartureHour, 33);
    visit(&Parameter::p_u8Timer2DepartureMinute, 34);
    visit(&Parameter::p_blTimer2Cyclic, 35);
    visit(&Parameter::p_u8Timer2Weekdays, 36);
    visit(&Parameter::p_blTimer2ClimatingOption, 37);
    visit(&Parameter::p_blTimer2ChargingOption, 38);
    visit(&Parameter::p_blTimer3Activated, 39);
    visit(&Parameter::p_u8Timer3DepartureHour, 40);
    visit(&Parameter::p_u8Timer3DepartureMinute, 41);
    visit(&Parameter::p_blTimer3Cyclic, 42);
    visit(&Parameter::p_u8Timer3Weekdays, 43);
    visit(&Parameter::p_blTimer3ClimatingOption, 44);
    visit(&Parameter::p_blTimer3ChargingOption, 45);
    visit(&Parameter::p_u8MaxPreferredChargingTimes, 46);
    visit(&Parameter::p_u8NumberOfPreferredChargingTimes, 47);
    visit(&Parameter::p_blPreferredChargingTimeActivated, 48);
    visit(&Parameter::p_u8PreferredChargingTimeStartHour, 49);
    visit(&Parameter::p_u8PreferredChargingTimeStartMinute, 50);
    visit(&Parameter::p_u8PreferredChargingTimeEndHour, 51);
    visit(&Parameter::p_u8PreferredChargingTimeEndMinute, 52);
    visit(&Parameter::p_blGrundprofil, 53);
    visit(&Parameter::p_blReserved55, 54);
    // Five u16 fields fill bytes 55 to 64 in steps of two.
    visit(&Parameter::p_u16GeoFarDistance, 55);
    visit(&Parameter::p_u16GeoNearInterval, 57);
    visit(&Parameter::p_u16GeoMidInterval, 59);
    visit(&Parameter::p_u16GeoFarInterval, 61);
    visit(&Parameter::p_u16GeoNearDistance, 63);
    visit(&Parameter::p_blNumberOfPreferredTimesFix, 65);
    visit(&Parameter::p_blNumberOfTimersFix, 66);
    visit(&Parameter::p_blPreferredChargingTimesPerProfile, 67);
    visit(&Parameter::p_blReserved69, 68);
    visit(&Parameter::p_u8Reserved70, 69);
    visit(&Parameter::p_u8Reserved71, 70);
    visit(&Parameter::p_blStartCmeServer, 71);
    // Offsets 0 to 72 are each covered exactly once, so kCodingDataSetSize (73) is the last offset
    // plus one. A field placed further out needs that constant raised too.
    visit(&Parameter::p_blStartEcsServer, 72);
}

// Callers have checked that the data set holds kCodingDataSetSize bytes.
void ReadField(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint8_t& field) {
    field = bytes[offset];
}

void ReadField(const std::vector<std::uint8_t>& bytes, std::size_t offset, bool& field) {
    // A byte of 0x02 reads as true and is written back as 1. The byte changes on the round trip,
    // but the compared value does not.
    field = bytes[offset] != 0;
}

// Example: bytes 0x01 0x2C give 0x012C = 300. Each byte is promoted to int before the shift, so
// the high byte is kept.
void ReadField(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t& field) {
    // big-endian
    field = static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}

void WriteField(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint8_t field) {
    bytes[offset] = field;
}

void WriteField(std::vector<std::uint8_t>& bytes, std::size_t offset, bool field) {
    bytes[offset] = field ? 1 : 0;
}

void WriteField(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t field) {
    // big-endian
    bytes[offset] = static_cast<std::uint8_t>(field >> 8);
    // Example: 5000 = 0x1388 writes 0x13, then 0x88.
    bytes[offset + 1] = static_cast<std::uint8_t>(field & 0xFF);
}

Parameter& CurrentStorage() {
    // Built with the member defaults on the first call, so CurrentParameter returns the defaults
    // before any SetCurrentParameter.
    static Parameter current;
    return current;
}

}  // namespace

std::pair<Parameter, bool> CreateParameter(const std::vector<std::uint8_t>& bytes) {
    Parameter parameter;
    // On failure the default-built parameter goes back with false. Bytes past kCodingDataSetSize
    // are never read.
    if (bytes.size() < kCodingDataSetSize) {
        return {parameter, false};
    }
    ForEachField(
        [&bytes, &parameter](auto member, std::size_t offset) { ReadField(bytes, offset, parameter.*member); });
    return {parameter, true};
}

std::vector<std::uint8_t> ToCodingDataSet(const Parameter& parameter) {
    // Zero-filled first; the table then overwrites every one of the 73 bytes.
    std::vector<std::uint8_t> bytes(kCodingDataSetSize, 0);
    ForEachField(
        [&bytes, &parameter](auto member, std::size_t offset) { WriteField(bytes, offset, parameter.*member); });
    return bytes;
}

const Parameter& CurrentParameter() {
    return CurrentStorage();
}

void SetCurrentParameter(const Parameter& parameter) {
    // Assigns into the same object, so references already obtained from CurrentParameter see the
    // new values.
    CurrentStorage() = parameter;
}

bool operator==(const Parameter& lhs, const Parameter& rhs) {
    bool equal = true;
    // Members are compared by value, in table order. After the first difference, && skips the rest
    // of the comparisons.
    ForEachField([&](auto member, std::size_t) { equal = equal && lhs.*member == rhs.*member; });
    return equal;
}

bool operator!=(const Parameter& lhs, const Parameter& rhs) {
    return !(lhs == rhs);
}

}  // namespace ltpv
}  // namespace basic_functions
