#include "BasicFunctions/model/reset_to_factory_data_base.h"

namespace basic_functions {
namespace model {

// Built at program start in this order.
const EnumMap<ResetToFactoryDataValue> kResetToFactoryDataValueNames{
    {ResetToFactoryDataValue::origin, "origin"},
    {ResetToFactoryDataValue::notOrigin, "notOrigin"},
};
const EnumMap<ResetToFactoryDataProperty> kResetToFactoryDataPropertyNames{
    {ResetToFactoryDataProperty::resetToFactoryData, "resetToFactoryData"},
};

}  // namespace model
}  // namespace basic_functions
