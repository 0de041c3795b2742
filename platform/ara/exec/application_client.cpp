#include "ara/exec/application_client.h"

#include "systemd/notify.h"

namespace ara {
namespace exec {

void ApplicationClient::ReportApplicationState(ApplicationState state) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_reported.push_back(state);
    }
    systemd::Notify(state == ApplicationState::kRunning ? "READY=1" : "STOPPING=1");
}

std::vector<ApplicationState> ApplicationClient::ReportedStates() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reported;
}

}  // namespace exec
}  // namespace ara
