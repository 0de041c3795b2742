/*
 * Builds the default charging profile, its timers and its preferred charging times from the coding
 * parameter set. With add true, every new timer and preferred time goes into the charging model
 * first, the profile refers to each by its id, and the profile itself is added last. With add
 * false, nothing enters the model: the profile holds the element objects itself. Timers 2 and 3
 * take their own parameters, and every other timer number takes the first timer's. Weekday masks
 * from the coding become lists of weekdays through WeekdaysOf.
 */
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/ltpv/ltpv.h"
#include "BasicFunctions/ltpv/ltpv_private.h"

// The default profile, its timers and preferred times, seeded from the
// coding data set.

namespace basic_functions {
namespace ltpv {

namespace {

// Only bits 0 to 6 are read, so bit 7 of a coded mask never becomes a weekday.
constexpr std::uint8_t kWeekdaysInMask = 7;  // bit 0 monday .. bit 6 sunday

/// The weekdays of a mask, ascending from monday.
std::vector<ChargingTimerElement::CyclicWeekdays> WeekdaysOf(std::uint8_t mask) {
    std::vector<ChargingTimerElement::CyclicWeekdays> days;
    // Bits are scanned from 0 upward, so the list comes out ascending. For example, mask 0x85 has
    // bits 0, 2 and 7 set and gives monday and wednesday; bit 7 is dropped.
    for (std::uint8_t bit = 0; bit < kWeekdaysInMask; ++bit) {
        if (((mask >> bit) & 1) != 0) {
            // The bit index is cast straight to the weekday, so the enum's values 0 to 6 are taken
            // to follow the mask's order.
            days.push_back(static_cast<ChargingTimerElement::CyclicWeekdays>(bit));
        }
    }
    return days;
}

/// The profile type of the default profile. A coding byte that names no
/// type reads as locationBased, as for every other profile made from the
/// basic profile.
ChargingProfileElement::ProfileType DefaultProfileType(const Parameter& parameter) {
    // The basic-profile flag wins over the coded byte: the default profile is then location
    // independent whatever p_u8ProfileType holds.
    if (parameter.p_blGrundprofil) {
        return ChargingProfileElement::ProfileType::locationIndependent;
    }
    // Any byte above navigationBased's value falls back to locationBased; every other byte is cast
    // as it stands.
    if (parameter.p_u8ProfileType > static_cast<std::uint8_t>(ChargingProfileElement::ProfileType::navigationBased)) {
        return ChargingProfileElement::ProfileType::locationBased;
    }
    return static_cast<ChargingProfileElement::ProfileType>(parameter.p_u8ProfileType);
}

void SetControlValues(ValueControlElement* control, std::uint8_t current, std::uint8_t min, std::uint8_t max,
                      std::uint8_t resolution) {
    // A profile without that control element gets none of the four values.
    if (control != nullptr) {
        control->SetCurrentValue(current);
        control->SetMinValue(min);
        control->SetMaxValue(max);
        control->SetResolution(resolution);
    }
}

}  // namespace

std::shared_ptr<ChargingProfileElement> LTPV::CreateAndAddDefaultProfileFromParameters(const Parameter& parameter,
                                                                                       bool add) {
    auto profile = std::make_shared<ChargingProfileElement>("");
    profile->SetGpsRadius(parameter.p_u16GpsRadius);
    profile->SetProfileType(DefaultProfileType(parameter));
    profile->SetIsProfileToBeActivated(parameter.p_blProfileToBeActivated);
    profile->SetIsSmartChargingUsed(parameter.p_blSmartChargingUsed);
    // The coded bytes are taken as SwitchValue as they stand; unlike the profile type, they get no
    // range fallback.
    profile->SetMaxChargeCurrent(static_cast<SwitchValue>(parameter.p_u8MaxChargeCurrent));
    profile->SetAutounlockAc(static_cast<SwitchValue>(parameter.p_u8AutounlockAc));
    profile->SetAutounlockDc(static_cast<SwitchValue>(parameter.p_u8AutounlockDc));
    SetControlValues(profile->GetTargetSocElement().get(), parameter.p_u8TargetSocCurrentValue,
                     parameter.p_u8TargetSocMinValue, parameter.p_u8TargetSocMaxValue,
                     parameter.p_u8TargetSocResolution);
    SetControlValues(profile->GetMinSocElement().get(), parameter.p_u8MinSocCurrentValue, parameter.p_u8MinSocMinValue,
                     parameter.p_u8MinSocMaxValue, parameter.p_u8MinSocResolution);

    // Numbering starts at 1, so a count of 0 makes no timer. For example, a count of 5 takes the
    // parameters of timers 1, 2, 3, 1, 1.
    for (unsigned number = 1; number <= parameter.p_u8NumberOfTimers; ++number) {
        std::shared_ptr<ChargingTimerElement> timer;
        if (number == 2) {
            timer = CreateAndAddDefaultTimerFromParameters(
                parameter.p_blTimer2Activated, parameter.p_u8Timer2DepartureHour, parameter.p_u8Timer2DepartureMinute,
                parameter.p_blTimer2Cyclic, parameter.p_u8Timer2Weekdays, parameter.p_blTimer2ClimatingOption,
                parameter.p_blTimer2ChargingOption, add);
        } else if (number == 3) {
            timer = CreateAndAddDefaultTimerFromParameters(
                parameter.p_blTimer3Activated, parameter.p_u8Timer3DepartureHour, parameter.p_u8Timer3DepartureMinute,
                parameter.p_blTimer3Cyclic, parameter.p_u8Timer3Weekdays, parameter.p_blTimer3ClimatingOption,
                parameter.p_blTimer3ChargingOption, add);
        } else {  // the first, and every one after the third
            timer = CreateAndAddDefaultTimerFromParameters(
                parameter.p_blTimer1Activated, parameter.p_u8Timer1DepartureHour, parameter.p_u8Timer1DepartureMinute,
                parameter.p_blTimer1Cyclic, parameter.p_u8Timer1Weekdays, parameter.p_blTimer1ClimatingOption,
                parameter.p_blTimer1ChargingOption, add);
        }
        // With add, CreateAndAddDefaultTimerFromParameters has already put the timer into the
        // model, so the profile refers to it by id; otherwise the profile keeps the object.
        if (add) {
            profile->AddChargingTimer(timer->GetID());
        } else {
            profile->AddChargingTimer(timer);
        }
    }

    // Both counts must be nonzero. The maximum only gates the loop and does not cap it: 3 wanted
    // with a maximum of 1 still makes 3.
    if (parameter.p_u8NumberOfPreferredChargingTimes != 0 && parameter.p_u8MaxPreferredChargingTimes != 0) {
        for (unsigned number = 0; number < parameter.p_u8NumberOfPreferredChargingTimes; ++number) {
            // Every preferred time is built from the same parameters, so all of them are alike.
            auto time = std::make_shared<PreferredChargingTimeElement>("");
            time->SetIsActivated(parameter.p_blPreferredChargingTimeActivated);
            time->SetStartTime(time_model::GetTimeString(parameter.p_u8PreferredChargingTimeStartHour,
                                                         parameter.p_u8PreferredChargingTimeStartMinute));
            time->SetEndTime(time_model::GetTimeString(parameter.p_u8PreferredChargingTimeEndHour,
                                                       parameter.p_u8PreferredChargingTimeEndMinute));
            if (add) {
                // The time enters the model before the profile refers to its id, as the timers do.
                m_cme_model->Add(*time);
                profile->AddPreferredChargingTime(time->GetID());
            } else {
                profile->AddPreferredChargingTime(time);
            }
        }
    }

    // The profile is added only after all its timers and times are in the model.
    if (add) {
        m_cme_model->Add(*profile);
    }
    return profile;
}

std::shared_ptr<ChargingTimerElement> LTPV::CreateAndAddDefaultTimerFromParameters(bool activated, std::uint8_t hour,
                                                                                   std::uint8_t minute, bool cyclic,
                                                                                   std::uint8_t weekdays,
                                                                                   bool climating, bool charging,
                                                                                   bool add) {
    auto timer = std::make_shared<ChargingTimerElement>("");
    timer->SetIsTimerActivated(activated);
    timer->SetDepartureTime(time_model::GetTimeString(hour, minute));
    timer->SetIsCyclic(cyclic);
    // For example, weekdays 0x41 (bits 0 and 6) become monday and sunday, even when cyclic is
    // false.
    timer->SetCyclicWeekdays(WeekdaysOf(weekdays));
    timer->SetIsClimatingOptionActivated(climating);
    timer->SetIsChargingOptionActivated(charging);
    // Without add, the timer stays outside the model and only the caller's profile holds it.
    if (add) {
        m_cme_model->Add(*timer);
    }
    return timer;
}

}  // namespace ltpv
}  // namespace basic_functions
