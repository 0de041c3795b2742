// Writes or reads a stored statistic file, for the end-to-end tests.
//   statistic_file write FILE ID   one charging history with chargingHistoryId ID
//   statistic_file read FILE       prints the chargingHistoryId of every history
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

namespace scs = basic_functions::smart_charging_statistic_model;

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
        const auto exported = model->ExportResources();
        std::ofstream(argv[2], std::ios::binary) << exported.first;
        return exported.second ? 0 : 1;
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
