/*
 * Maps the statistic service's reset-to-factory-data element in both directions.
 * resetToFactoryData is written out as the string form of its value. BasicElementFromRequest reads
 * the same field back from a request body. The writer and reader tables both name that one
 * property.
 */
#include "Adapter/naro/smart_charging_statistic/reset_to_factory_data_object.h"

#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace smart_charging_statistic {

// kFree, not kOutputOnly, because this is the one field a request may set.
const ResetToFactoryDataObject::FieldRequirements ResetToFactoryDataObject::m_field_requirements{
    {"resetToFactoryData", field::kFree},
};

namespace {

namespace model = basic_functions::smart_charging_statistic_model;
namespace mapping = adapter::naro::mapping;
using basic_functions::error_code::Reason;
using Reset = model::ResetToFactoryDataElement;
using Property = Reset::Property;

const mapping::FieldWriter<Reset> kWriters[] = {
    {Property::resetToFactoryData, mapping::WriteString<&Reset::GetResetToFactoryDataString>},
};

// A value the setter refuses is reported under Reason::InvalidValue.
const mapping::FieldReader<Reset> kReaders[] = {
    {"resetToFactoryData", Property::resetToFactoryData, Reason::InvalidValue,
     mapping::ReadString<Reset, &Reset::SetResetToFactoryData>},
};

}  // namespace

ResetToFactoryDataObject::~ResetToFactoryDataObject() = default;

std::vector<std::string> ResetToFactoryDataObject::StaticAssignToOGM(const Reset& element,
                                                                     ara::rest::ogm::Object& object,
                                                                     std::int16_t level) {
    return mapping::WriteFields(element, object, level, kWriters);
}

std::vector<std::string> ResetToFactoryDataObject::AssignToOGM(const Reset& element, ara::rest::ogm::Object& object,
                                                               std::int16_t level) const {
    return StaticAssignToOGM(element, object, level);
}

ResetToFactoryDataObject::RequestElement ResetToFactoryDataObject::BasicElementFromRequest(
    const ara::rest::ogm::Object& request) const {
    // CopyOrNew builds the element from the model element this object finds and its own uuid.
    // ReadFields then applies kReaders to the request.
    return mapping::ReadFields(mapping::CopyOrNew(FindModelElement(), GetUuid().ToString()), request, kReaders);
}

}  // namespace smart_charging_statistic
}  // namespace naro
}  // namespace adapter
