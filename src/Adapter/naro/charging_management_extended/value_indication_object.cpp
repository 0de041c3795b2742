#include "Adapter/naro/charging_management_extended/value_indication_object.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

const ValueIndicationObject::FieldRequirements ValueIndicationObject::m_field_requirements{
    {"currentValue", field::kOutputOnly}, {"dateTimeValue", field::kOutputOnly},
    {"maxValue", field::kOutputOnly},     {"minValue", field::kOutputOnly},
    {"resolution", field::kOutputOnly},   {"restrictionReason", field::kOutputOnly},
};

ValueIndicationObject::~ValueIndicationObject() = default;

// No field is mapped from the model yet: reads show the identity only.
std::vector<std::string> ValueIndicationObject::AssignToOGM(
    const basic_functions::charging_management_extended_model::ValueIndicationElement& /*element*/,
    ara::rest::ogm::Object& /*object*/, std::int16_t /*level*/) const {
    return {};
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
