#ifndef BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_RESET_TO_FACTORY_DATA_ELEMENT_H
#define BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_RESET_TO_FACTORY_DATA_ELEMENT_H

#include "BasicFunctions/model/reset_to_factory_data_base.h"

#include <functional>
#include <string>

namespace basic_functions {
namespace charging_management_extended_model {

/// The single "resetToFactoryData" element of the charging model: whether
/// the charging data is still as seeded (origin) or changed since
/// (notOrigin). Its `Update` opens a batch of its own.
class ResetToFactoryDataElement : public model::ResetToFactoryDataBase<ResetToFactoryDataElement> {
public:
    /// origin, unset; an empty id gives a new UUID.
    explicit ResetToFactoryDataElement(const std::string& id) : ResetToFactoryDataBase(id) {}
    /// As by id, then init(*this); its result is not used.
    ResetToFactoryDataElement(const std::string& id, const std::function<bool(ResetToFactoryDataElement&)>& init);

private:
    friend class model::ResetToFactoryDataBase<ResetToFactoryDataElement>;

    static constexpr const char* kSpecName = "resetToFactoryData";
    static constexpr bool kUpdateOpensBatch = true;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_RESET_TO_FACTORY_DATA_ELEMENT_H
