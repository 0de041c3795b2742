#include "Adapter/naro/smart_charging_statistic/reset_to_factory_data_object.h"

namespace adapter {
namespace naro {
namespace smart_charging_statistic {

const ResetToFactoryDataObject::FieldRequirements ResetToFactoryDataObject::m_field_requirements{
    {"resetToFactoryData", field::kFree},
};

ResetToFactoryDataObject::~ResetToFactoryDataObject() = default;

// No field is mapped to the model yet: every write is refused as unknown.
ResetToFactoryDataObject::RequestElement ResetToFactoryDataObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& /*request*/) const {
    return RequestElement{nullptr,
                          basic_functions::error_code::Builder()
                              << basic_functions::smart_charging_statistic_model::ResetToFactoryDataElement::ErrorType()
                              << basic_functions::error_code::Reason::ParameterUnknown};
}

// No field is mapped from the model yet: reads show the identity only.
std::vector<std::string> ResetToFactoryDataObject::AssignToOGM(
    const basic_functions::smart_charging_statistic_model::ResetToFactoryDataElement& /*element*/,
    ara::rest::ogm::Object& /*object*/, std::int16_t /*level*/) const {
    return {};
}

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter
