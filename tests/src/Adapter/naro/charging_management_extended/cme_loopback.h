#ifndef TESTS_SRC_ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CME_LOOPBACK_H
#define TESTS_SRC_ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CME_LOOPBACK_H

#include "Adapter/naro/charging_management_extended/charging_profile_object.h"
#include "Adapter/naro/charging_management_extended/charging_timer_object.h"
#include "Adapter/naro/charging_management_extended/next_charging_timer_object.h"
#include "Adapter/naro/charging_management_extended/preferred_charging_time_object.h"
#include "Adapter/naro/charging_management_extended/reset_to_factory_data_object.h"
#include "Adapter/naro/charging_management_extended/setting_object.h"
#include "Adapter/naro/charging_management_extended/switch_control_object.h"
#include "Adapter/naro/charging_management_extended/value_control_object.h"
#include "Adapter/naro/charging_management_extended/value_indication_object.h"
#include "Adapter/naro/naro_error.h"
#include "Adapter/naro/naro_server_resource.h"
#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
#include "BasicFunctions/ltpv/parameter.h"
#include "ara/rest/serialize/json_serializer.h"
#include "support/log_capture.h"
#include "support/naro_loopback.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace cme_loopback {

namespace cme = adapter::naro::charging_management_extended;
namespace model = basic_functions::charging_management_extended_model;
using Model = model::ChargingManagementExtendedModel;

/// The service's path and those of the resources several tests create in.
inline const std::string kService = "/ChargingManagementExtended";
inline const std::string kProfiles = kService + "/chargingProfiles";
inline const std::string kTimers = kService + "/chargingTimers";

/// The error text of a refused request.
inline std::string Error(unsigned domain, unsigned resource, unsigned reason, unsigned property) {
    return adapter::naro::ErrorMessage((domain << 24) | (resource << 16) | (reason << 8) | property);
}

/// The text with every "{name}" replaced by its value.
inline std::string Fill(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [name, value] : values) {
        const std::string key = "{" + name + "}";
        for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
            text.replace(at, key.size(), value);
        }
    }
    return text;
}

/// Equal JSON texts, the order of object fields aside: the stored object
/// keeps a field where it first appeared.
inline bool SameJson(const std::string& a, const std::string& b) {
    return nlohmann::json::parse(a, nullptr, false) == nlohmann::json::parse(b, nullptr, false) &&
           !nlohmann::json::parse(a, nullptr, false).is_discarded();
}

/// The nine resources of the charging model on a loopback server, the real
/// model behind them and the shared queue running.
class CmeLoopback : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::InitTestLogger(); }

    CmeLoopback() {
        Model::Reset();
        parameter.p_blNumberOfTimersFix = false;
        parameter.p_blNumberOfPreferredTimesFix = false;
        basic_functions::ltpv::SetCurrentParameter(parameter);
        loopback = std::make_unique<test_support::NaroLoopback>(kService);
        using adapter::naro::ServerResource;
        using adapter::naro::ServerResourceReadOnly;
        profiles = Add<ServerResource, model::ChargingProfileElement, cme::ChargingProfileObject>();
        timers = Add<ServerResource, model::ChargingTimerElement, cme::ChargingTimerObject>();
        next = Add<ServerResourceReadOnly, model::NextChargingTimerElement, cme::NextChargingTimerObject>();
        times = Add<ServerResource, model::PreferredChargingTimeElement, cme::PreferredChargingTimeObject>();
        reset = Add<ServerResourceReadOnly, model::ResetToFactoryDataElement, cme::ResetToFactoryDataObject>();
        settings = Add<ServerResourceReadOnly, model::SettingElement, cme::SettingObject>();
        switches = Add<ServerResourceReadOnly, model::SwitchControlElement, cme::SwitchControlObject>();
        values = Add<ServerResourceReadOnly, model::ValueControlElement, cme::ValueControlObject>();
        indications = Add<ServerResourceReadOnly, model::ValueIndicationElement, cme::ValueIndicationObject>();
        loopback->Start();
    }

    ~CmeLoopback() override {
        loopback.reset();
        Model::Reset();
        basic_functions::ltpv::SetCurrentParameter(basic_functions::ltpv::Parameter());
    }

    template <template <typename, typename, typename> class Variant, typename E, typename O>
    std::shared_ptr<naro::ServerResource> Add() {
        return loopback->AddResource<Variant<E, O, Model>, O>();
    }

    naro_test::HttpAnswer Send(const std::string& method, const std::string& target,
                               const std::string& body = std::string()) {
        return loopback->Send(method, target, body);
    }

    /// The body of a GET that must succeed.
    std::string Read(const std::string& target) {
        const naro_test::HttpAnswer answer = Send("GET", target);
        EXPECT_EQ(answer.status, 200u) << target << ": " << answer.body;
        return answer.body;
    }

    /// The id of an element made by a POST that must succeed.
    std::string Create(const std::string& path, const std::string& body) {
        const naro_test::HttpAnswer answer = Send("POST", path, body);
        EXPECT_EQ(answer.status, 201u) << path << " " << body << ": " << answer.body;
        const auto location = answer.fields.find("location");
        return location == answer.fields.end() ? std::string()
                                               : location->second.substr(location->second.rfind('/') + 1);
    }

    static void OnWorker(const std::function<void()>& step) { test_support::NaroLoopback::OnWorker(step); }

    /// The stored object of an element as text, as collection reads show it.
    static std::string Stored(const naro::ServerResource& resource, const std::string& id) {
        const auto element = resource.FindByUuid(id);
        return element ? ara::rest::serialize::JSONSerializer().Serialize(*element->GetOGM()) : std::string();
    }

    basic_functions::ltpv::Parameter parameter;
    std::unique_ptr<test_support::NaroLoopback> loopback;
    std::shared_ptr<naro::ServerResource> profiles, timers, next, times, reset, settings, switches, values, indications;
};

}  // namespace cme_loopback

#endif  // TESTS_SRC_ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CME_LOOPBACK_H
