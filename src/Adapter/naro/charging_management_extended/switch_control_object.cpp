#include "Adapter/naro/charging_management_extended/switch_control_object.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

const SwitchControlObject::FieldRequirements SwitchControlObject::m_field_requirements{
    {"restrictionReason", field::kOutputOnly},
    {"switchValueConfiguration", field::kOutputOnly},
    {"switchValue", field::kFree},
};

SwitchControlObject::~SwitchControlObject() = default;

// No field is mapped to the model yet: every write is refused as unknown.
SwitchControlObject::RequestElement SwitchControlObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& /*request*/) const {
    return RequestElement{nullptr,
                          basic_functions::error_code::Builder()
                              << basic_functions::charging_management_extended_model::SwitchControlElement::ErrorType()
                              << basic_functions::error_code::Reason::ParameterUnknown};
}

// No field is mapped from the model yet: reads show the identity only.
std::vector<std::string> SwitchControlObject::AssignToOGM(
    const basic_functions::charging_management_extended_model::SwitchControlElement& /*element*/,
    ara::rest::ogm::Object& /*object*/, std::int16_t /*level*/) const {
    return {};
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
