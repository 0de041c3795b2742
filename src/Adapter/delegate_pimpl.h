#ifndef PLOM_DELEGATE_PIMPL_H
#define PLOM_DELEGATE_PIMPL_H

#include "Adapter/persistency_manager/persistency_manager.h"
#include "option_parser.h"

#include <memory>

namespace plom {

/// The environment of the application: owns and wires its parts.
class Delegate_Pimpl {
public:
    explicit Delegate_Pimpl(yorn::Options options);

    void will_start_ara();
    void will_terminate_ara();
    void monitoring_loop_callback();

    /// The persistency manager; a call before `will_start` ends the process.
    Environment::PersistencyManager& GetPersistencyManager();

private:
    yorn::Options m_options;
    std::unique_ptr<adapter::persistency::PersistencyManager> m_persistency_manager;
};

}  // namespace plom

#endif  // PLOM_DELEGATE_PIMPL_H
