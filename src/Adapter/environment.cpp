/*
 * A null manager is logged as fatal and ends the process; any other manager is returned as a
 * reference.
 */
#include "Adapter/environment.h"

#include "logger.h"

#include <cstdlib>

namespace plom {

Environment::PersistencyManager& Environment::RequirePersistencyManager(PersistencyManager* manager) {
    if (manager == nullptr) {
        PLOM_LOG(log::LogLevel::kFatal) << "Wrong Initializing order: Persistency called before ready!";
        std::exit(-1);
    }
    return *manager;
}

}  // namespace plom
