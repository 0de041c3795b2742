#include "Adapter/diag/routines.h"

namespace plom {
namespace diag {

void routineservice_toskresetchargingprofiles_skel_impl::Started() {
    if (m_reset_charging_management) {
        m_reset_charging_management();
    }
    LogCall(LogName(), "ResetChargingManagementExtended");
}

}  // namespace diag
}  // namespace plom
