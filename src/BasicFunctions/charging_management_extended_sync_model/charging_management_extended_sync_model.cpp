/*
 * Implements the sync model's lazily created single instance and its teardown.
 */
#include "BasicFunctions/charging_management_extended_sync_model/charging_management_extended_sync_model.h"

namespace basic_functions {
namespace charging_management_extended_sync_model {

ChargingManagementExtendedSyncModel* ChargingManagementExtendedSyncModel::instance_ = nullptr;

ChargingManagementExtendedSyncModel* ChargingManagementExtendedSyncModel::Instance() {
    if (instance_ == nullptr) {
        // Made only when no instance exists, so every later call returns the same object until
        // Reset.
        instance_ = new ChargingManagementExtendedSyncModel();
    }
    return instance_;
}

void ChargingManagementExtendedSyncModel::Reset() {
    ChargingManagementExtendedSyncModel* const model = instance_;
    // Cleared before the delete, so an Instance() call made while the elements are being destroyed
    // builds a fresh model instead of handing out the dying one. With no instance, this deletes a
    // null pointer, which does nothing.
    instance_ = nullptr;
    delete model;
}

// All three elements are made here, so the getters return non-null pointers for the model's whole
// life.
ChargingManagementExtendedSyncModel::ChargingManagementExtendedSyncModel()
    : m_active_charging_profile(std::make_unique<ActiveChargingProfileElement>()),
      m_next_charging_timer(std::make_unique<NextChargingTimerElement>()),
      m_estimated_times_and_infos(std::make_unique<EstimatedTimesAndInfosElement>()) {}

ChargingManagementExtendedSyncModel::~ChargingManagementExtendedSyncModel() = default;

}  // namespace charging_management_extended_sync_model
}  // namespace basic_functions
