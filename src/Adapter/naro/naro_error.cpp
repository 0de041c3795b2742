/*
 * Turns a packed error code into readable text and sends it as an HTTP 409 reply. ErrorMessage
 * splits the code with Builder into domain, resource, reason and property, and prints them as
 * digits. It then appends names from ResourceName, ReasonMessage and PropertyName. PropertyName
 * dispatches on the resource to that element class's ToString. SendError wraps ErrorMessage with
 * the status.
 */
#include "Adapter/naro/naro_error.h"

#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"
#include "verbatim_texts.h"

#include <iomanip>
#include <sstream>
#include <unordered_map>

namespace adapter {
namespace naro {
namespace {

using basic_functions::error_code::Builder;
using basic_functions::error_code::Reason;
using basic_functions::error_code::Resource;
namespace cme = basic_functions::charging_management_extended_model;

// HTTP Conflict, the status of every reply SendError sends.
constexpr std::uint16_t kConflict = 409;

// Casts the raw property number to E's Property enum and lets E name it.
template <typename E>
std::string NameOf(unsigned char property) {
    return E::ToString(static_cast<typename E::Property>(property));
}

}  // namespace

std::string ErrorMessage(std::uint32_t code) noexcept {
    const Builder builder(code);
    const unsigned int domain = builder.GetDomain();
    const unsigned int resource = builder.GetResource();
    const unsigned int reason = builder.GetReason();
    const unsigned int property = builder.GetProperty();

    std::ostringstream text;
    // setw applies only to the next value while setfill('0') persists, so the domain gets at least
    // one digit and each later part at least two. For domain 2, resource 2, reason 7 and property
    // 9 this gives "2" "02" "07" "09", that is 2020709. A part above 99 prints wider.
    text << "error_code=(" << std::setw(1) << domain << std::setfill('0') << std::setw(2) << resource << std::setw(2)
         << reason << std::setw(2) << property << ")";
    // Resource 0 leaves out the resource part; the reason part is always written.
    if (resource != 0) {
        text << " resource=(" << ResourceName(static_cast<Resource>(resource)) << ")";
    }
    text << " reason=(" << ReasonMessage(static_cast<Reason>(reason)) << ")";
    // Only a nonzero property is named. With resource 0 and a nonzero property, PropertyName
    // returns empty and the text ends in " property=()".
    if (property != 0) {
        text << " property=(" << PropertyName(static_cast<Resource>(resource), static_cast<unsigned char>(property))
             << ")";
    }
    return text.str();
}

std::string ReasonMessage(Reason reason) noexcept {
    // Built once on first call; C++11 makes that initialization thread-safe. Two texts come from
    // plom::text constants, the rest are literals.
    static const std::unordered_map<Reason, const char*> kTexts{
        {Reason::ElementAlreadyExists, plom::text::kElementAlreadyExists},
        {Reason::ElementNotFound, "Element not found"},
        {Reason::UpdateFailed, "Update failed"},
        {Reason::TooManyProfiles, "TooManyProfiles"},
        {Reason::TooManyTimers, "TooManyTimers"},
        {Reason::TooManyPreferredTimes, "TooManyPreferredTimes"},
        {Reason::InvalidValue, "InvalidValue"},
        {Reason::DepartureNotInFuture, "departure not in future"},
        {Reason::DepartureTooFarInFuture, plom::text::kDepartureTooFarInFuture},
        {Reason::DepartureInvalidForCyclicTimer, "departure date or time not valid for cyclic timers"},
        {Reason::ParameterUnknown, "Parameter unknown"},
        {Reason::ParameterMissing, "Parameter missing"},
        {Reason::ParameterForbidden, "Parameter forbidden"},
        {Reason::ReferenceMissing, "Reference Missing"},
        {Reason::ResourceReadonly, "Resource readonly"},
        {Reason::ResourceUpdateonly, "Resource updateonly"},
        {Reason::NumberOfTimersFix, "NumberOfTimersFix is set"},
        {Reason::NumberOfPreferredTimesFix, "NumberOfPreferredTimesFix is set"},
        {Reason::BaseprofileDeletionForbidden, "BaseprofileDeletionForbidden"},
        {Reason::NoGeoPosAvailable, "NoGeoPosAvailable"},
        {Reason::IdenticalGeoPos, "IdenticalGeoPos"},
        {Reason::BaseProfileContainsNoGeoPos, "BaseProfileContainsNoGeoPos"},
        {Reason::MultipleWeekdaysForNonCyclicTimer, "multiple weekdays not valid for non cyclic timers"},
    };
    const auto found = kTexts.find(reason);
    // The const char* becomes a std::string; a reason missing from the table yields "Unknown
    // error".
    return found != kTexts.end() ? found->second : "Unknown error";
}

std::string ResourceName(Resource resource) noexcept {
    // The names equal the collection segments of the resource paths, as in
    // "/ChargingManagementExtended/switchControls".
    switch (resource) {
        case Resource::ChargingProfiles:
            return "chargingProfiles";
        case Resource::ChargingTimers:
            return "chargingTimers";
        case Resource::NextChargingTimers:
            return "nextChargingTimers";
        case Resource::PreferredChargingTimes:
            return "preferredChargingTimes";
        case Resource::ResetToFactoryData:
            return "resetToFactoryData";
        case Resource::Settings:
            return "settings";
        case Resource::SwitchControls:
            return "switchControls";
        case Resource::ValueControls:
            return "valueControls";
        case Resource::ValueIndications:
            return "valueIndications";
        default:
            // Empty for resource 0 and for any value outside the nine cases.
            return std::string();
    }
}

std::string PropertyName(Resource resource, unsigned char property) noexcept {
    // Each case names the element class whose Property enum the number belongs to; the same number
    // means different properties under different resources.
    switch (resource) {
        case Resource::ChargingProfiles:
            return NameOf<cme::ChargingProfileElement>(property);
        case Resource::ChargingTimers:
            return NameOf<cme::ChargingTimerElement>(property);
        case Resource::NextChargingTimers:
            return NameOf<cme::NextChargingTimerElement>(property);
        case Resource::PreferredChargingTimes:
            return NameOf<cme::PreferredChargingTimeElement>(property);
        case Resource::ResetToFactoryData:
            return NameOf<cme::ResetToFactoryDataElement>(property);
        case Resource::Settings:
            return NameOf<cme::SettingElement>(property);
        case Resource::SwitchControls:
            return NameOf<cme::SwitchControlElement>(property);
        case Resource::ValueControls:
            return NameOf<cme::ValueControlElement>(property);
        case Resource::ValueIndications:
            return NameOf<cme::ValueIndicationElement>(property);
        default:
            return std::string();
    }
}

void SendError(::naro::ServerReply& reply, std::uint32_t code) noexcept {
    // The reply body is the full ErrorMessage text, whatever the code's reason.
    reply.SendError(ErrorMessage(code), kConflict);
}

}  // namespace naro
}  // namespace adapter
