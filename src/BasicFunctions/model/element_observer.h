#ifndef BASIC_FUNCTIONS_MODEL_ELEMENT_OBSERVER_H
#define BASIC_FUNCTIONS_MODEL_ELEMENT_OBSERVER_H

#include <string>

namespace basic_functions {
namespace model {

/// Told that an observed element changed, with the element's id.
/// Elements that follow their control elements inherit it as second base.
class ElementObserver {
public:
    virtual void UpdateElementCallback(const std::string& id) = 0;

protected:
    // Never deleted through this interface.
    ~ElementObserver() = default;
};

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_ELEMENT_OBSERVER_H
