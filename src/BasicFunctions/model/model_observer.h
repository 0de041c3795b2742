#ifndef BASIC_FUNCTIONS_MODEL_MODEL_OBSERVER_H
#define BASIC_FUNCTIONS_MODEL_MODEL_OBSERVER_H

#include <string>

namespace basic_functions {
namespace model {

/// Told that an element of one type was added to, updated in or removed
/// from a model. Registered on the model's `Observable<T>` through an
/// `ObserverReference<T>`. The callbacks must not throw.
class ModelObserver {
public:
    virtual void AddElementCallback(const std::string& id) = 0;
    virtual void UpdateElementCallback(const std::string& id) = 0;
    virtual void RemoveElementCallback(const std::string& id) = 0;
    virtual ~ModelObserver() = default;
};

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_MODEL_OBSERVER_H
