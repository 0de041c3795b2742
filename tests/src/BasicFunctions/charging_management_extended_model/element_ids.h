#ifndef TESTS_BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_ELEMENT_IDS_H
#define TESTS_BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_ELEMENT_IDS_H

// The ids of the elements of one type, in the order the model or a list holds them.

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"

#include <memory>
#include <string>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {

template <typename T>
std::vector<std::string> IdsOf(const ChargingManagementExtendedModel& model) {
    std::vector<std::string> ids;
    model.EachElement<T>([&ids](const T& element) { ids.push_back(element.GetID()); });
    return ids;
}

template <typename T>
std::vector<std::string> IdsOf(const std::vector<std::shared_ptr<T>>& elements) {
    std::vector<std::string> ids;
    for (const auto& element : elements) {
        ids.push_back(element->GetID());
    }
    return ids;
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // TESTS_BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_ELEMENT_IDS_H
