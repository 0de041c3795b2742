/*
 * Builds the process's Seams: the factories and callbacks that tie the REST servers, the listen
 * hold, the SOME/IP vehicle services, the diagnostics, the coding-data seeding and the session
 * recorder to their concrete classes. Each wrapper class forwards its calls to the one object it
 * owns. Callbacks that need the running application reach it through ApplicationDelegate, which
 * can answer null, and each of them checks for null. As a result, such a callback fired while no
 * delegate is set does nothing, or in the reset's case answers true.
 */
#include "Adapter/seams.h"

#include "Adapter/diag/diagnose_service.h"
#include "Adapter/naro/charging_management_extended/charging_management_extended.h"
#include "Adapter/naro/smart_charging_statistic/smart_charging_statistic.h"
#include "Adapter/naro_rest_server.h"
#include "Adapter/vehicle_services.h"
#include "Adapter/zul_obra1_sys_rudureve_01.h"
#include "BasicFunctions/ecs/ecs.h"
#include "BasicFunctions/ltpv/ltpv.h"
#include "application.h"
#include "naro/server.h"

#include <signal.h>

namespace plom {

namespace {

class NaroListenHold final : public RestListenHold {
public:
    // Forwards to the owned ::naro::ListenHold.
    void Release() override { m_hold.Release(); }

private:
    ::naro::ListenHold m_hold;
};

// Only the exact name "smart_charging_statistic" picks the statistic's server; any other name, an
// unknown one included, gets the charging-management server.
std::shared_ptr<RestServer> MakeRestServer(const std::string& name, const std::string& config) {
    if (name == "smart_charging_statistic") {
        return std::make_shared<NaroRestServer<::adapter::naro::smart_charging_statistic::SmartChargingStatistic>>(
            name, config);
    }
    return std::make_shared<NaroRestServer<::adapter::naro::charging_management_extended::ChargingManagementExtended>>(
        name, config);
}

/// The application's delegate, null outside the running application.
ZUL__OBRA1_Sys_Rudureve_01* ApplicationDelegate() {
    // dynamic_cast gives null both when no delegate is set and when the delegate is of another
    // type.
    return dynamic_cast<ZUL__OBRA1_Sys_Rudureve_01*>(Application::Instance().GetDelegate());
}

// The diagnostic reset of the charging profiles goes to the application's
// delegate; false when it refuses it. Without one there is nothing to reset.
bool ResetChargingManagementThroughTheDelegate() {
    auto* delegate = ApplicationDelegate();
    // An absent delegate answers true, so the reset counts as done; otherwise the delegate's own
    // answer is returned.
    return delegate == nullptr || delegate->ResetChargingManagementExtended();
}

class ProcessDiagnostics final : public Diagnostics {
public:
    // The service gets the free function, so it looks up the delegate at each reset rather than
    // holding one.
    ProcessDiagnostics() : m_service(ResetChargingManagementThroughTheDelegate) {}
    void Start() override { m_service.Start(); }
    void Stop() override { m_service.Stop(); }
    void SetAllDtcsPassed() override { m_service.SetAllDtcsPassed(); }

private:
    ::adapter::diag::DiagnoseService m_service;
};

class ChargingSeeding final : public SeedingObject {
public:
    ChargingSeeding(const basic_functions::ltpv::Parameter& parameter, Environment* environment)
        : m_ltpv(parameter, environment) {}
    // import_stored is passed straight to the LTPV, which decides whether the stored data are
    // read.
    void Init(bool import_stored) override { m_ltpv.Init(import_stored); }
    bool Imported() const override { return m_ltpv.Imported(); }
    bool SaveModelData() override { return m_ltpv.SaveModelData(); }
    bool ChangedSinceSave() const override { return m_ltpv.ChangedSinceSave(); }
    bool SavedLater() const override { return m_ltpv.SavedLater(); }
    std::size_t ProfileCount() const override { return m_ltpv.ProfileCount(); }
    std::optional<std::string> BreachOfParameterSet() const override { return m_ltpv.BreachOfParameterSet(); }

private:
    basic_functions::ltpv::LTPV m_ltpv;
};

class ChargingSessionRecorder final : public SessionRecorder {
public:
    explicit ChargingSessionRecorder(Environment* environment) : m_ecs(environment) {}
    bool SaveModelData() override { return m_ecs.SaveModelData(); }
    basic_functions::ecs::ECS* GetECS() override { return &m_ecs; }

private:
    basic_functions::ecs::ECS m_ecs;  // saves the statistic when destroyed
};

}  // namespace

Seams ProcessSeams() {
    Seams seams;
    seams.make_rest_server = MakeRestServer;
    // Each call builds a new hold, which keeps listening held until Release is called on it.
    seams.hold_rest_listening = [] { return std::make_unique<NaroListenHold>(); };
    seams.make_vehicle_services = [] {
        SomeipVehicleServices::Delegate delegate;
        // Looked up at each call rather than when the services are built, so the services reach
        // whichever delegate runs at that time, or get null.
        delegate.session_recorder = []() -> basic_functions::ecs::ECS* {
            auto* application = ApplicationDelegate();
            return application != nullptr ? application->GetECS() : nullptr;
        };
        // Does nothing while no delegate is running.
        delegate.set_all_dtcs_passed = [] {
            if (auto* application = ApplicationDelegate()) {
                application->SetAllDtcsPassed();
            }
        };
        return std::make_unique<SomeipVehicleServices>(std::move(delegate));
    };
    seams.make_diagnostics = [] { return std::make_unique<ProcessDiagnostics>(); };
    seams.make_seeding_object = [](const basic_functions::ltpv::Parameter& parameter, Environment* environment) {
        return std::make_unique<ChargingSeeding>(parameter, environment);
    };
    seams.make_session_recorder = [](Environment* environment) {
        return std::make_unique<ChargingSessionRecorder>(environment);
    };
    // raise sends SIGTERM to this process, so a stop asked for from inside goes through whatever
    // handles that signal, as a stop from outside would.
    seams.request_stop = [] { raise(SIGTERM); };
    return seams;
}

}  // namespace plom
