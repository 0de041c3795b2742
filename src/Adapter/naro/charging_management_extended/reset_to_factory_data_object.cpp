/*
 * Maps the charging reset-to-factory-data element through the shared reset helpers and turns a
 * factory reset that the model refused during an update into a failed update. The field is marked
 * so that it can't be removed by a field delete.
 */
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

// The refusal flag is taken once before the write, so a refusal left over from an earlier write
// can't fail this one. If UpdateModelElement succeeds but the flag is set again afterwards, the
// reset of this write was refused, and the result becomes false with an UpdateFailed code of this
// element's error type. A failed update is returned unchanged.
ResetToFactoryDataObject::Result ResetToFactoryDataObject::UpdateBasicElement(const Reset& element) {
    auto* const model =
        basic_functions::charging_management_extended_model::ChargingManagementExtendedModel::Instance();
    model->TakeResetRefused();  // only what this write leaves counts
    const Result result = UpdateModelElement(element);
    if (std::get<0>(result) && model->TakeResetRefused()) {
        return Result{false, basic_functions::error_code::Builder()
                                 << Reset::ErrorType() << basic_functions::error_code::Reason::UpdateFailed};
    }
    return result;
}

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter
