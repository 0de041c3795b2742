#ifndef PLOM_ZUL_OBRA1_SYS_RUDUREVE_01_H
#define PLOM_ZUL_OBRA1_SYS_RUDUREVE_01_H

#include "application.h"
#include "option_parser.h"

#include <memory>
#include <string>

namespace basic_functions {
namespace ecs {
class ECS;
}  // namespace ecs
}  // namespace basic_functions

namespace plom {

class Delegate_Pimpl;
struct Seams;

/// The application id: also the logging id and the platform client name.
constexpr const char* kApplicationId = "ZUL__OBRA1_Sys_Rudureve_01";
constexpr const char* kApplicationVersion = "15.04.00";

/// The application delegate: owns the environment and runs its life-cycle.
class ZUL__OBRA1_Sys_Rudureve_01 : public Application::Delegate {
public:
    ZUL__OBRA1_Sys_Rudureve_01(int argc, char** argv);
    /// With the options the caller has read from argv.
    ZUL__OBRA1_Sys_Rudureve_01(int argc, char** argv, yorn::Options options);
    /// With the parts of other subsystems given by the caller.
    ZUL__OBRA1_Sys_Rudureve_01(int argc, char** argv, yorn::Options options, Seams seams);
    ~ZUL__OBRA1_Sys_Rudureve_01() override;

    void will_start() override;
    void did_start() override;
    void will_terminate() override;
    void did_terminate() override;
    int monitoring_loop_interval() override;
    void monitoring_loop_will_start() override;
    void monitoring_loop_callback(unsigned long pass) override;

    void SetAllDtcsPassed();
    basic_functions::ecs::ECS* GetECS();
    /// False when the stored charging model could not be removed: nothing changed.
    bool ResetChargingManagementExtended();

    Delegate_Pimpl& Environment() { return *m_pimpl; }

private:
    std::unique_ptr<Delegate_Pimpl> m_pimpl;
};

/// The build's time stamp as "Www Mmm dd hh:mm:ss yyyy".
std::string BuildTimestamp();

}  // namespace plom

#endif  // PLOM_ZUL_OBRA1_SYS_RUDUREVE_01_H
