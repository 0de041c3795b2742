#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"

namespace basic_functions {
namespace charging_management_extended_model {

ResetToFactoryDataElement::ResetToFactoryDataElement(const std::string& id,
                                                     const std::function<bool(ResetToFactoryDataElement&)>& init)
    : ResetToFactoryDataBase(id) {
    init(*this);
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions
