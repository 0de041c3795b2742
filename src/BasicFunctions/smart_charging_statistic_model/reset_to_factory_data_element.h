#ifndef BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_RESET_TO_FACTORY_DATA_ELEMENT_H
#define BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_RESET_TO_FACTORY_DATA_ELEMENT_H

#include "BasicFunctions/model/reset_to_factory_data_base.h"

#include <functional>
#include <memory>
#include <string>

namespace basic_functions {
namespace smart_charging_statistic_model {

/// The statistic's single reset-to-factory marker ("resetToFactoryDatas"):
/// origin or notOrigin. Only the REST layer changes its value. Its `Update`
/// opens no batch of its own, as the statistic's other elements.
class ResetToFactoryDataElement : public model::ResetToFactoryDataBase<ResetToFactoryDataElement> {
public:
    /// origin, unset; an empty id gives a new UUID.
    explicit ResetToFactoryDataElement(const std::string& id) : ResetToFactoryDataBase(id) {}
    /// As by id, then init(*this); its result is not used.
    ResetToFactoryDataElement(const std::string& id, const std::function<bool(ResetToFactoryDataElement&)>& init);

    /// A new element with the given id (empty: new UUID), this one's value and flags.
    std::unique_ptr<ResetToFactoryDataElement> DeepCopy(const std::string& id) const { return CopyWithId(id); }

private:
    friend class model::ResetToFactoryDataBase<ResetToFactoryDataElement>;

    static constexpr const char* kSpecName = "resetToFactoryDatas";
    static constexpr bool kUpdateOpensBatch = false;
};

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_SMART_CHARGING_STATISTIC_MODEL_RESET_TO_FACTORY_DATA_ELEMENT_H
