#ifndef TESTS_BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHANGE_LOG_H
#define TESTS_BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHANGE_LOG_H

// A log of model change reports as "<source> <kind> <id>" lines, written by
// the generic change callback and by model observers, in call order.

#include "BasicFunctions/model/model_lambda_observer.h"
#include "BasicFunctions/model/observer_callback.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {

inline const char* KindName(model::ObserverCallback kind) {
    switch (kind) {
        case model::ObserverCallback::Add:
            return "add";
        case model::ObserverCallback::Update:
            return "update";
        case model::ObserverCallback::Remove:
            return "remove";
    }
    return "?";
}

struct ChangeLog {
    /// A generic change callback that writes "<source> <kind> <id>".
    std::function<void(model::ObserverCallback, const std::string&)> GenericCallback(const std::string& source) {
        return [this, source](model::ObserverCallback kind, const std::string& id) { Write(source, kind, id); };
    }
    /// A model observer that writes "<source> <kind> <id>".
    std::unique_ptr<model::ModelLambdaObserver> Recorder(const std::string& source) {
        return std::make_unique<model::ModelLambdaObserver>(
            [this, source](const std::string& id, model::ObserverCallback kind) { Write(source, kind, id); });
    }
    void Write(const std::string& source, model::ObserverCallback kind, const std::string& id) {
        lines.push_back(source + " " + KindName(kind) + " " + id);
    }

    std::vector<std::string> lines;
};

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // TESTS_BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_CHANGE_LOG_H
