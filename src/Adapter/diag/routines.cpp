/*
 * Holds the Start work of the profiles routine: done when no callback is set, otherwise the
 * callback's result, logged either way.
 */
#include "Adapter/diag/routines.h"

namespace plom {
namespace diag {

bool routineservice_toskresetchargingprofiles_skel_impl::Started() {
    const bool reset = !m_reset_charging_management || m_reset_charging_management();
    LogCall(LogName(), "ResetChargingManagementExtended");
    return reset;
}

}  // namespace diag
}  // namespace plom
