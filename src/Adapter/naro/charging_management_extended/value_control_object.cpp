#include "Adapter/naro/charging_management_extended/value_control_object.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

const ValueControlObject::FieldRequirements ValueControlObject::m_field_requirements{
    {"maxValue", field::kOutputOnly},          {"minValue", field::kOutputOnly},     {"resolution", field::kOutputOnly},
    {"restrictionReason", field::kOutputOnly}, {"unitDistance", field::kOutputOnly}, {"currentValue", field::kFree},
};

ValueControlObject::~ValueControlObject() = default;

// No field is mapped to the model yet: every write is refused as unknown.
ValueControlObject::RequestElement ValueControlObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& /*request*/) const {
    return RequestElement{nullptr,
                          basic_functions::error_code::Builder()
                              << basic_functions::charging_management_extended_model::ValueControlElement::ErrorType()
                              << basic_functions::error_code::Reason::ParameterUnknown};
}

// No field is mapped from the model yet: reads show the identity only.
std::vector<std::string> ValueControlObject::AssignToOGM(
    const basic_functions::charging_management_extended_model::ValueControlElement& /*element*/,
    ara::rest::ogm::Object& /*object*/, std::int16_t /*level*/) const {
    return {};
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
