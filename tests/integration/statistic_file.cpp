// Writes or reads a stored statistic file, for the end-to-end tests.
//   statistic_file write FILE ID   one charging history with chargingHistoryId ID
//   statistic_file read FILE       prints the chargingHistoryId of every history
//   statistic_file sample FILE     one history, power curve and power plan with
//                                  every field set (values in rest_lifecycle_test.sh)
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"
#include "BasicFunctions/smart_charging_statistic_model/power_curve_element.h"
#include "BasicFunctions/smart_charging_statistic_model/power_plan_element.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

namespace scs = basic_functions::smart_charging_statistic_model;

namespace {

// False when a setter refuses a value.
bool AddSample(scs::SmartChargingStatisticModel& model) {
    auto history = std::make_shared<scs::ChargingHistorieElement>("5d0c6f2e-1b7a-4c61-9a52-0e3f4b6d7c81");
    bool ok = history->SetBeginnChargingSession("2026-12-14T10:00:00.250+01:00") &&
              history->SetChargingAccountName("business") && history->SetChargingBatteryEnergy(42) &&
              history->SetChargingComfortEnergy(3) && history->SetChargingCosts(12.5) &&
              history->SetChargingEnergySum(45) && history->SetChargingHistoryId(4294967295) &&
              history->SetChargingProfileName("At home") && history->SetChargingSessionDuration(5400) &&
              history->SetChargingType("dc_charging_active") && history->SetCurrency("\xe2\x82\xac") &&
              history->SetEndChargingSession("2026-12-14T11:30:00Z") && history->SetEndSoc(80) &&
              history->SetSelfEnergy(5) && history->SetStartSoc(20);
    auto curve = std::make_shared<scs::PowerCurveElement>("8a4e2d10-6c3b-4f7e-b1a9-2d5c8e0f4a63");
    ok = ok && curve->SetChargingHistoryId(7) && curve->SetChargingPower(-1200) &&
         curve->SetChargingReason("pv_surplus_charging") && curve->SetCurrency("EUR") &&
         curve->SetCurrentEnergyCost(0.25) && curve->SetPowerLimitInfrastructure(11000) &&
         curve->SetTimestamp("2026-12-14T10:15:00+01:00");
    auto plan = std::make_shared<scs::PowerPlanElement>("c3f1a7b9-0d4e-4a2c-8e6f-9b1d3c5a7e02");
    ok = ok && plan->SetChargingHistoryId(7) && plan->SetPlannedPower({11000, -500, 0}) &&
         plan->SetTimestamp({"2026-12-14T10:00:00+01:00", "2026-12-14T10:30:00+01:00"});
    model.GetResource<scs::ChargingHistorieElement>().Add(history);
    model.GetResource<scs::PowerCurveElement>().Add(curve);
    model.GetResource<scs::PowerPlanElement>().Add(plan);
    return ok;
}

// Exit status 0 when the model was exported and written to path.
int Store(scs::SmartChargingStatisticModel& model, const char* path) {
    const auto exported = model.ExportResources();
    std::ofstream(path, std::ios::binary) << exported.first;
    return exported.second ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    std::string const command = argv[1];
    auto* model = scs::SmartChargingStatisticModel::Instance();
    if (command == "write" && argc == 4) {
        auto history = std::make_shared<scs::ChargingHistorieElement>("");
        history->SetChargingHistoryId(std::atoll(argv[3]));
        history->SetBeginnChargingSession("2026-12-14T10:00:00");
        history->SetEndChargingSession("2026-12-14T11:00:00");
        model->GetResource<scs::ChargingHistorieElement>().Add(history);
        return Store(*model, argv[2]);
    }
    if (command == "sample" && argc == 3) {
        return AddSample(*model) ? Store(*model, argv[2]) : 1;
    }
    if (command == "read") {
        std::ifstream in(argv[2], std::ios::binary);
        std::string const text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!model->ImportResources(text)) {
            std::cout << "unreadable" << std::endl;
            return 1;
        }
        model->EachElement<scs::ChargingHistorieElement>(
            [](const scs::ChargingHistorieElement& history) { std::cout << history.GetChargingHistoryId() << "\n"; });
        return 0;
    }
    return 2;
}
