/*
 * Defines the init-taking constructor of the reset-to-factory marker: the base builds the element
 * from id, then init runs on it and its result is discarded.
 */
#include "BasicFunctions/smart_charging_statistic_model/reset_to_factory_data_element.h"

namespace basic_functions {
namespace smart_charging_statistic_model {

ResetToFactoryDataElement::ResetToFactoryDataElement(const std::string& id,
                                                     const std::function<bool(ResetToFactoryDataElement&)>& init)
    : ResetToFactoryDataBase(id) {
    init(*this);
}

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
