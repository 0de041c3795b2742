#ifndef TESTS_BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_MODEL_REPORTS_H
#define TESTS_BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_MODEL_REPORTS_H

// A fresh charging model per test, and a record of what the model reports
// about its control-element collections: the generic change callback and
// the observers of switch controls, value controls and value indications,
// in the order they are called.

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"
#include "BasicFunctions/model/model_observer.h"
#include "BasicFunctions/model/observer_reference.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace basic_functions {
namespace charging_management_extended_model {

/// Records each call as "<source> <kind> <id>", source "generic" or the
/// collection name, kind "add", "update" or "remove".
class ReportRecorder : public model::ModelObserver {
public:
    ReportRecorder(std::vector<std::string>& reports, std::string source)
        : m_reports(reports), m_source(std::move(source)) {}
    void AddElementCallback(const std::string& id) override { m_reports.push_back(m_source + " add " + id); }
    void UpdateElementCallback(const std::string& id) override { m_reports.push_back(m_source + " update " + id); }
    void RemoveElementCallback(const std::string& id) override { m_reports.push_back(m_source + " remove " + id); }

private:
    std::vector<std::string>& m_reports;
    std::string m_source;
};

class ChargingModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ChargingManagementExtendedModel::Reset();
        m_model = ChargingManagementExtendedModel::Instance();
        m_model->SetGenericChangeCallback([this](model::ObserverCallback kind, const std::string& id) {
            static const char* const kKinds[] = {"add", "update", "remove"};
            reports.push_back(std::string("generic ") + kKinds[static_cast<int>(kind)] + " " + id);
        });
        m_switch_registration = std::make_unique<model::ObserverReference<SwitchControlElement>>(
            &m_switch_recorder, &m_model->GetObservable<SwitchControlElement>());
        m_value_registration = std::make_unique<model::ObserverReference<ValueControlElement>>(
            &m_value_recorder, &m_model->GetObservable<ValueControlElement>());
        m_indication_registration = std::make_unique<model::ObserverReference<ValueIndicationElement>>(
            &m_indication_recorder, &m_model->GetObservable<ValueIndicationElement>());
    }

    void TearDown() override {
        m_switch_registration.reset();
        m_value_registration.reset();
        m_indication_registration.reset();
        ChargingManagementExtendedModel::Reset();
    }

    ChargingManagementExtendedModel& Model() { return *m_model; }

    /// The two reports of one control element entering or leaving its collection.
    static std::vector<std::string> Reported(const std::string& collection, const std::string& kind,
                                             const std::string& id) {
        return {"generic " + kind + " " + id, collection + " " + kind + " " + id};
    }

    std::vector<std::string> reports;

private:
    ChargingManagementExtendedModel* m_model = nullptr;
    ReportRecorder m_switch_recorder{reports, "switchControls"};
    ReportRecorder m_value_recorder{reports, "valueControls"};
    ReportRecorder m_indication_recorder{reports, "valueIndications"};
    std::unique_ptr<model::ObserverReference<SwitchControlElement>> m_switch_registration;
    std::unique_ptr<model::ObserverReference<ValueControlElement>> m_value_registration;
    std::unique_ptr<model::ObserverReference<ValueIndicationElement>> m_indication_registration;
};

/// Concatenates report lists in the order given.
inline std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace charging_management_extended_model
}  // namespace basic_functions

#endif  // TESTS_BASIC_FUNCTIONS_CHARGING_MANAGEMENT_EXTENDED_MODEL_MODEL_REPORTS_H
