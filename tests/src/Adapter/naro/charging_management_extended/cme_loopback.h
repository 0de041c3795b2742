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
#include "ara/rest/uri.h"
#include "ara/rest/uuid.h"
#include "async/dispatch_queue.h"
#include "async/serial_dispatch_queue.h"
#include "naro/server.h"
#include "naro/server_service.h"
#include "platform/naro/http_client.h"
#include "support/log_capture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
        auto clock = plom::async::QueueClock::Steady();
        clock.sleep = [](std::chrono::milliseconds) {};
        plom::async::IDispatchQueue::SetSharedQueue(std::make_unique<plom::async::SerialDispatchQueue>(clock));

        config = ::testing::TempDir() + "cme_loopback_" + std::to_string(::getpid()) + ".json";
        std::ofstream(config) << R"({"threads":2})";
        ::setenv("NARO_LISTEN", "[::1]:0", 1);
        service = std::make_shared<naro::ServerService>(ara::rest::Uuid(), Uri("/ChargingManagementExtended"),
                                                        "ChargingManagementExtended");
        profiles = Add<adapter::naro::ServerResource, model::ChargingProfileElement, cme::ChargingProfileObject>();
        timers = Add<adapter::naro::ServerResource, model::ChargingTimerElement, cme::ChargingTimerObject>();
        next =
            Add<adapter::naro::ServerResourceReadOnly, model::NextChargingTimerElement, cme::NextChargingTimerObject>();
        times =
            Add<adapter::naro::ServerResource, model::PreferredChargingTimeElement, cme::PreferredChargingTimeObject>();
        reset = Add<adapter::naro::ServerResourceReadOnly, model::ResetToFactoryDataElement,
                    cme::ResetToFactoryDataObject>();
        settings = Add<adapter::naro::ServerResourceReadOnly, model::SettingElement, cme::SettingObject>();
        switches = Add<adapter::naro::ServerResourceReadOnly, model::SwitchControlElement, cme::SwitchControlObject>();
        values = Add<adapter::naro::ServerResourceReadOnly, model::ValueControlElement, cme::ValueControlObject>();
        indications =
            Add<adapter::naro::ServerResourceReadOnly, model::ValueIndicationElement, cme::ValueIndicationObject>();
        server = std::make_unique<naro::Server>("cme_loopback", config);
        server->Start(false);
        server->Add(service);
        server->RegisterServices({Uri("http://[::]:80/")});
    }

    ~CmeLoopback() override {
        server->Stop(true);
        server.reset();
        ::unsetenv("NARO_LISTEN");
        std::remove(config.c_str());
        plom::async::IDispatchQueue::SetSharedQueue(nullptr);
        Model::Reset();
        basic_functions::ltpv::SetCurrentParameter(basic_functions::ltpv::Parameter());
    }

    static ara::rest::Uri Uri(const std::string& text) { return ara::rest::Uri::Builder(text).ToUri(); }

    template <template <typename, typename, typename> class Variant, typename E, typename O>
    std::shared_ptr<naro::ServerResource> Add() {
        using R = Variant<E, O, Model>;
        const std::string path = O::kResourcePath;
        const std::string name = path.substr(path.rfind('/') + 1);
        auto resource =
            ara::rest::MakeSharedPointer<R>(ara::rest::Uuid::MakeV5(path), Uri(path), name, "{\"" + name + "\": {}}");
        resource->Init();
        service->Add(resource);
        return resource;
    }

    naro_test::HttpAnswer Send(const std::string& method, const std::string& target,
                               const std::string& body = std::string()) {
        naro_test::RawClient client(server->GetPort());
        return client.Exchange(method, target, body);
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

    /// Runs step on the queue's worker and waits.
    static void OnWorker(const std::function<void()>& step) {
        plom::async::IDispatchQueue::SharedQueue()->Sync(step, __FILE__, __LINE__, {});
    }

    /// The stored object of an element as text, as collection reads show it.
    static std::string Stored(const naro::ServerResource& resource, const std::string& id) {
        const auto element = resource.FindByUuid(id);
        return element ? ara::rest::serialize::JSONSerializer().Serialize(*element->GetOGM()) : std::string();
    }

    basic_functions::ltpv::Parameter parameter;
    std::string config;
    std::shared_ptr<naro::ServerService> service;
    std::shared_ptr<naro::ServerResource> profiles, timers, next, times, reset, settings, switches, values, indications;
    std::unique_ptr<naro::Server> server;
};

}  // namespace cme_loopback

#endif  // TESTS_SRC_ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CME_LOOPBACK_H
