#include "Adapter/delegate_pimpl.h"

#include "Adapter/zul_obra1_sys_rudureve_01.h"
#include "async/dispatch_queue.h"
#include "logger.h"

#include <signal.h>
#include <string>
#include <utility>

namespace plom {

using log::LogLevel;

Delegate_Pimpl::Delegate_Pimpl(yorn::Options options) : m_options(std::move(options)) {}

void Delegate_Pimpl::will_start_ara() {
    log::Logger::Instance().Init(kApplicationId, static_cast<ara::log::LogLevel>(m_options.log_level),
                                 static_cast<ara::log::LogMode>(m_options.log_mode), m_options.test);
    // Logged here, not in a helper: the function name is part of every line's prefix.
    std::string const rule(84, '#');
    PLOM_LOG(LogLevel::kInfo) << rule;
    PLOM_LOG(LogLevel::kInfo) << kApplicationId << " jumped in main function";
    PLOM_LOG(LogLevel::kInfo) << "Version: " << kApplicationVersion;
    PLOM_LOG(LogLevel::kInfo) << "BuildInfo: " << BuildTimestamp();
    PLOM_LOG(LogLevel::kInfo) << rule;
    PLOM_LOG(LogLevel::kInfo) << "options.log_level: " << static_cast<unsigned long>(m_options.log_level);
    PLOM_LOG(LogLevel::kInfo) << "options.naro_config_file: " << m_options.naro_config_file;
    PLOM_LOG(LogLevel::kInfo) << kApplicationId << " - ApplicationState::kRunning";
    PLOM_LOG(LogLevel::kInfo) << "### START INITIALIZE STATE MANAGER ####";
    m_persistency_manager = std::make_unique<adapter::persistency::PersistencyManager>();
    PLOM_LOG(LogLevel::kInfo) << "### END INITIALIZE STATE MANAGER ####";
}

Environment::PersistencyManager& Delegate_Pimpl::GetPersistencyManager() {
    return Environment::RequirePersistencyManager(m_persistency_manager.get());
}

void Delegate_Pimpl::will_terminate_ara() {
    PLOM_LOG(LogLevel::kInfo) << m_options.program_name << " exiting.";
}

void Delegate_Pimpl::monitoring_loop_callback() {
    auto* queue = async::IDispatchQueue::SharedQueue();
    if (queue != nullptr && !queue->GetStatus()) {
        // The orderly stop runs on the main thread; a monitoring hook may only ask for it.
        raise(SIGTERM);
        queue->SetStatus(true);
    }
}

}  // namespace plom
