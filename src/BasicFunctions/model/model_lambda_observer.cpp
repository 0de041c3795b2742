/*
 * Passes each model notification first to the callback set up for its kind and then to the generic
 * callback. Each constructor fills only its own callbacks, so only that path fires. All three
 * notification methods share Dispatch, which skips any empty std::function.
 */
#include "BasicFunctions/model/model_lambda_observer.h"

namespace basic_functions {
namespace model {

ModelLambdaObserver::ModelLambdaObserver(const GenericCallback& callback)
    : m_add_callback(), m_update_callback(), m_remove_callback(), m_generic_callback(callback) {}

ModelLambdaObserver::ModelLambdaObserver(const Callback& add, const Callback& update, const Callback& remove)
    : m_add_callback(add), m_update_callback(update), m_remove_callback(remove), m_generic_callback() {}

void ModelLambdaObserver::AddElementCallback(const std::string& id) noexcept {
    Dispatch(m_add_callback, id, ObserverCallback::Add);
}

void ModelLambdaObserver::UpdateElementCallback(const std::string& id) noexcept {
    Dispatch(m_update_callback, id, ObserverCallback::Update);
}

void ModelLambdaObserver::RemoveElementCallback(const std::string& id) noexcept {
    Dispatch(m_remove_callback, id, ObserverCallback::Remove);
}

// Skipping empty callbacks avoids std::bad_function_call. A callback that throws would end the
// program, because these methods are noexcept.
void ModelLambdaObserver::Dispatch(const Callback& callback, const std::string& id,
                                   ObserverCallback kind) const noexcept {
    if (callback) {
        callback(id);
    }
    if (m_generic_callback) {
        m_generic_callback(id, kind);
    }
}

}  // namespace model
}  // namespace basic_functions
