#ifndef BASIC_FUNCTIONS_MODEL_MODEL_LAMBDA_OBSERVER_H
#define BASIC_FUNCTIONS_MODEL_MODEL_LAMBDA_OBSERVER_H

#include "BasicFunctions/model/model_observer.h"
#include "BasicFunctions/model/observer_callback.h"

#include <functional>
#include <string>

namespace basic_functions {
namespace model {

/// A `ModelObserver` made of callbacks: either one generic callback that gets
/// (id, kind), or one callback per kind. Unset callbacks are skipped.
/// Its owner destroys its `ObserverReference<T>` before it.
class ModelLambdaObserver : public ModelObserver {
public:
    using Callback = std::function<void(const std::string& id)>;
    using GenericCallback = std::function<void(const std::string& id, ObserverCallback kind)>;

    explicit ModelLambdaObserver(const GenericCallback& callback);
    ModelLambdaObserver(const Callback& add, const Callback& update, const Callback& remove);

    void AddElementCallback(const std::string& id) noexcept override;
    void UpdateElementCallback(const std::string& id) noexcept override;
    void RemoveElementCallback(const std::string& id) noexcept override;

private:
    void Dispatch(const Callback& callback, const std::string& id, ObserverCallback kind) const noexcept;

    Callback m_add_callback;
    Callback m_update_callback;
    Callback m_remove_callback;
    GenericCallback m_generic_callback;
};

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_MODEL_LAMBDA_OBSERVER_H
