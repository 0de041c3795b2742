#include "Adapter/naro/charging_management_extended/reset_to_factory_data_object.h"

#include "Adapter/naro/reset_to_factory_data_fields.h"

namespace adapter {
namespace naro {
namespace charging_management_extended {

const ResetToFactoryDataObject::FieldRequirements ResetToFactoryDataObject::m_field_requirements{
    {"resetToFactoryData", field::kNotRemovable},
};

using Reset = basic_functions::charging_management_extended_model::ResetToFactoryDataElement;

ResetToFactoryDataObject::~ResetToFactoryDataObject() = default;

std::vector<std::string> ResetToFactoryDataObject::StaticAssignToOGM(const Reset& element,
                                                                     ara::rest::ogm::Object& object,
                                                                     std::int16_t level) {
    return mapping::WriteResetToFactoryData(element, object, level);
}

std::vector<std::string> ResetToFactoryDataObject::AssignToOGM(const Reset& element, ara::rest::ogm::Object& object,
                                                               std::int16_t level) const {
    return StaticAssignToOGM(element, object, level);
}

ResetToFactoryDataObject::RequestElement ResetToFactoryDataObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& request) const {
    return mapping::ReadResetToFactoryData(mapping::CopyOrNew(FindModelElement(), GetUuid().ToString()), request);
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
