#ifndef BASIC_FUNCTIONS_MODEL_OBSERVER_CALLBACK_H
#define BASIC_FUNCTIONS_MODEL_OBSERVER_CALLBACK_H

namespace basic_functions {
namespace model {

/// The kind of a model change. (Error-code domains number the same kinds 1 to 3.)
enum class ObserverCallback { Add = 0, Update = 1, Remove = 2 };

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_OBSERVER_CALLBACK_H
