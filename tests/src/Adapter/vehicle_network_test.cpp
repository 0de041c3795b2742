/*
 * Checks that the SOME/IP deployment installed beside the test program loads, passes
 * CheckDeployment and has one service per vehicle interface, and that its event and method names
 * match the indices the generated code uses. It also checks how StartVehicleNetwork reacts to
 * ZUL_COM_CONFIG. With no setting, the transport stays in the process. A refused configuration or
 * a bind failure is reported as one line on the error stream. A valid file puts a SOME/IP
 * transport in place. The start fixture writes an edited copy of the shipped file to a temporary
 * path and names it in ZUL_COM_CONFIG. TearDown clears the variables, stops the network and
 * deletes the copy, so every test starts unconfigured.
 */
#include "Adapter/vehicle_network.h"

#include "Adapter/someip/generated/chargingmanagementcore/charging_management_core.h"
#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/description.h"
#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/description.h"
#include "Adapter/someip/generated/interfaces/displayspeed/description.h"
#include "Adapter/someip/generated/interfaces/positioning/description.h"
#include "Adapter/someip/generated/interfaces/smartchargingstatisticsync/description.h"
#include "Adapter/someip/generated/interfaces/time/description.h"
#include "Adapter/someip/generated/interfaces/unitmaster/description.h"
#include "com/runtime/component_singleton.h"
#include "com/someip/someip_transport.h"
#include "platform/com/someip/raw_peer.h"
#include "support/temporary_path.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using ac::com::someip::Deployment;
using ac::com::someip::Deployment_error;

/// The configuration the build installs beside the executable, and so
/// beside this test program.
std::string ShippedConfiguration() {
    // readlink does not write a terminating zero, so one byte of the zero-filled buffer is kept
    // free and the length comes from the return value.
    char self[4096] = {};
    // On failure readlink returns -1, and the path below stays empty.
    const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, size > 0 ? static_cast<std::size_t>(size) : 0);
    // With an empty path, rfind gives npos, npos + 1 wraps to 0, and the result is the bare file
    // name, resolved against the working directory.
    return path.substr(0, path.rfind('/') + 1) + "someip_deployment.json";
}

TEST(VehicleNetworkTest, ShippedConfigurationCoversEveryInterfaceOfTheProcess) {
    // The same shipped file is loaded here and in the name test, so both check what the installed
    // program would read.
    const Deployment deployment = ac::com::someip::load_deployment(ShippedConfiguration());
    EXPECT_NO_THROW(plom::CheckDeployment(deployment));
    EXPECT_EQ(deployment.unicast, "127.0.0.1");
    EXPECT_EQ(deployment.service_discovery.multicast, "224.244.224.245");
    EXPECT_EQ(deployment.service_discovery.port, 30490);
    // Only the counts are compared; the name test below checks that each interface is found by
    // name.
    EXPECT_EQ(deployment.services.size(), plom::VehicleInterfaces().size());
}

// One expected entry of a service's deployment: the documentation name and the generated event or
// method index it must sit at.
struct Accessor {
    std::string field;
    // getDiagnosticDataValues is the one entry with an empty operation that is a method rather
    // than a notifier; the loop below treats it specially.
    std::string operation;  // "" for the notifier, "Get" or "Set"
    std::uint16_t index;
};

// X-macro callbacks for the generated field lists: a read-only field yields its notifier event and
// its Get method, and the trailing comma lets the expansions run on into further entries.
#define PLOM_TEST_FIELD(name, event, get) {#name, "", event}, {#name, "Get", get},
// A writable field also yields its Set method, at its own index.
#define PLOM_TEST_WRITABLE(name, event, get, set) {#name, "", event}, {#name, "Get", get}, {#name, "Set", set},

// The documentation names in the shipped file agree with the generated
// indices: event i is the field's notifier, method j its Get or Set.
TEST(VehicleNetworkTest, ShippedNamesFollowTheGeneratedIndices) {
    namespace s = qel::services;
    // Each interface name is paired with every accessor the generated field list expands to;
    // diagnostic data distribution also gets its plain method at index 1.
    const std::vector<std::pair<std::string, std::vector<Accessor>>> services = {
        {s::chargingmanagementcore::ChargingManagementCore::interface_name(),
         {QEL_CHARGINGMANAGEMENTCORE_FIELDS(PLOM_TEST_FIELD, PLOM_TEST_WRITABLE)}},
        {s::diagnosticdatadistribution::DiagnosticDataDistribution::interface_name(),
         {QEL_DIAGNOSTICDATADISTRIBUTION_FIELDS(PLOM_TEST_FIELD, PLOM_TEST_WRITABLE){"getDiagnosticDataValues", "",
                                                                                     1}}},
        {s::displayspeed::DisplaySpeed::interface_name(),
         {QEL_DISPLAYSPEED_FIELDS(PLOM_TEST_FIELD, PLOM_TEST_WRITABLE)}},
        {s::positioning::Positioning::interface_name(), {QEL_POSITIONING_FIELDS(PLOM_TEST_FIELD, PLOM_TEST_WRITABLE)}},
        {s::smartchargingstatisticsync::SmartChargingStatisticSync::interface_name(),
         {QEL_SMARTCHARGINGSTATISTICSYNC_FIELDS(PLOM_TEST_FIELD, PLOM_TEST_WRITABLE)}},
        {s::time::Time::interface_name(), {QEL_TIME_FIELDS(PLOM_TEST_FIELD, PLOM_TEST_WRITABLE)}},
        {s::unitmaster::UnitMaster::interface_name(), {QEL_UNITMASTER_FIELDS(PLOM_TEST_FIELD, PLOM_TEST_WRITABLE)}},
        {s::chargingmanagementextendedsync::ChargingManagementExtendedSync::interface_name(),
         {QEL_CHARGINGMANAGEMENTEXTENDEDSYNC_FIELDS(PLOM_TEST_FIELD, PLOM_TEST_WRITABLE)}},
    };
    const Deployment deployment = ac::com::someip::load_deployment(ShippedConfiguration());
    for (const auto& service : services) {
        SCOPED_TRACE(service.first);
        // Services are looked up by the generated interface name, so a name that differs from the
        // file is caught here.
        const auto* config = deployment.service(service.first);
        // ASSERT_NE returns from the whole test, so the services after a missing one are not
        // checked.
        ASSERT_NE(config, nullptr);
        for (const auto& accessor : service.second) {
            if (accessor.operation.empty() && accessor.field != "getDiagnosticDataValues") {
                ASSERT_NE(config->event_at(accessor.index), nullptr) << accessor.field;
                EXPECT_EQ(config->event_at(accessor.index)->name, accessor.field);
            } else {
                // A field accessor is named "<field>.<operation>", for example field times with
                // operation Set gives "times.Set"; the plain method keeps its bare name.
                const std::string name =
                    accessor.operation.empty() ? accessor.field : accessor.field + "." + accessor.operation;
                // An index with no method fails before the name is read through a null pointer.
                ASSERT_NE(config->method_at(accessor.index), nullptr) << name;
                EXPECT_EQ(config->method_at(accessor.index)->name, name);
            }
        }
    }
}

#undef PLOM_TEST_FIELD
#undef PLOM_TEST_WRITABLE

class VehicleNetworkStartTest : public ::testing::Test {
protected:
    // The variables are cleared before the network stops, and the copy is removed even when
    // Configure never ran; std::remove then simply fails.
    void TearDown() override {
        ::unsetenv("ZUL_COM_CONFIG");
        ::unsetenv("ZUL_COM_SD_PORT");
        ::unsetenv("ZUL_COM_UNICAST");
        plom::StopVehicleNetwork();
        std::remove(m_path.c_str());
    }

    /// Writes the shipped configuration with `from` replaced by `to` and names it in ZUL_COM_CONFIG.
    void Configure(const std::string& from = "", const std::string& to = "") {
        std::ifstream shipped(ShippedConfiguration());
        std::stringstream text;
        text << shipped.rdbuf();
        std::string config = text.str();
        if (!from.empty()) {
            // Only the first occurrence of `from` is replaced.
            const auto at = config.find(from);
            // If the text is missing, the assertion returns before anything is written, so
            // ZUL_COM_CONFIG is not set by this call.
            ASSERT_NE(at, std::string::npos) << from;
            config.replace(at, from.size(), to);
        }
        // The temporary stream is flushed and closed at the end of this statement, before the
        // variable points at the file.
        std::ofstream(m_path) << config;
        ::setenv("ZUL_COM_CONFIG", m_path.c_str(), 1);
    }

    // A fresh temporary path for each test, so tests cannot read each other's copies.
    std::string m_path{test_support::TemporaryPath("vehicle_network.json")};
};

// Without ZUL_COM_CONFIG, the start succeeds, keeps the transport that was already installed and
// writes nothing to the error stream.
TEST_F(VehicleNetworkStartTest, WithoutAConfigurationTheServicesStayInTheProcess) {
    const auto before = ac::com::runtime::Component_singleton::transport();
    std::ostringstream errors;
    EXPECT_TRUE(plom::StartVehicleNetwork(errors));
    EXPECT_EQ(ac::com::runtime::Component_singleton::transport(), before);
    EXPECT_EQ(errors.str(), "");
}

TEST_F(VehicleNetworkStartTest, RefusalIsOneLineNamingTheSettingTheServiceAndTheKey) {
    // Moving times.Set from index 3 to index 4 leaves index 3 without a method id, and the refusal
    // names the setting, the service and the key in one line.
    Configure("{\"index\": 3, \"method_id\": \"0x0004\", \"name\": \"times.Set\"}",
              "{\"index\": 4, \"method_id\": \"0x0004\", \"name\": \"times.Set\"}");
    std::ostringstream errors;
    EXPECT_FALSE(plom::StartVehicleNetwork(errors));
    EXPECT_EQ(errors.str(),
              "SOME/IP configuration refused (ZUL_COM_CONFIG=" + m_path +
                  "): service \"qel::services::time::Time\": key \"methods\": no method_id for index 3\n");

    // A key the instance entries do not accept; only the part of the line that names the key is
    // checked.
    Configure("\"port\": 30521", "\"port\": 30521, \"address\": \"127.0.0.1\"");
    // The stream is emptied so each check sees only the latest refusal.
    errors.str("");
    EXPECT_FALSE(plom::StartVehicleNetwork(errors));
    EXPECT_NE(errors.str().find("key \"instances[10].address\": unknown key"), std::string::npos) << errors.str();

    // Renaming the instance leaves the file without the instance the process offers, which is
    // refused.
    Configure("{\"name\": \"8516640\", \"instance_id\": \"0x000B\", \"port\": 30521}",
              "{\"name\": \"8516639\", \"instance_id\": \"0x000B\", \"port\": 30521}");
    errors.str("");
    EXPECT_FALSE(plom::StartVehicleNetwork(errors));
    EXPECT_NE(errors.str().find("no instance \"8516640\", which this process offers"), std::string::npos)
        << errors.str();
}

TEST_F(VehicleNetworkStartTest, EndpointInUseIsRefusedWithTheSettingsThatMoveIt) {
    // Ports of 0 keep the service endpoints from colliding, so the only clash left is the service
    // discovery port.
    Configure("\"udp_port\": 30501,\n  \"tcp_port\": 30501", "\"udp_port\": 0,\n  \"tcp_port\": 0");
    // Port 0 lets the system pick a free port, which the peer then holds for the rest of the test.
    someip_test::Raw_peer taken("127.0.0.4", 0);
    // Using the held port as the SD port makes the SD bind fail with "Address already in use".
    const std::string port = std::to_string(taken.port());
    ::setenv("ZUL_COM_UNICAST", "127.0.0.4", 1);
    ::setenv("ZUL_COM_SD_PORT", port.c_str(), 1);
    std::ostringstream errors;
    EXPECT_FALSE(plom::StartVehicleNetwork(errors));
    // The message names both override variables, because the address and port that failed came
    // from them rather than from the file.
    EXPECT_EQ(errors.str(), "SOME/IP cannot start (ZUL_COM_CONFIG=" + m_path +
                                "; ZUL_COM_UNICAST and ZUL_COM_SD_PORT override its address and SD port): cannot bind "
                                "127.0.0.4:" +
                                port + " for service discovery: Address already in use\n");
}

TEST_F(VehicleNetworkStartTest, ConfigurationPutsSomeipOnTheWire) {
    // Service ports of 0 and a free SD port keep this start from colliding with other tests or a
    // running stack.
    Configure("\"udp_port\": 30501,\n  \"tcp_port\": 30501", "\"udp_port\": 0,\n  \"tcp_port\": 0");
    ::setenv("ZUL_COM_SD_PORT", std::to_string(someip_test::FreeUdpPort()).c_str(), 1);
    ::setenv("ZUL_COM_UNICAST", "127.0.0.5", 1);
    std::ostringstream errors;
    // The error text is printed if the start fails, so a failed bind shows its cause.
    ASSERT_TRUE(plom::StartVehicleNetwork(errors)) << errors.str();
    // The cast is null unless the installed transport is the SOME/IP one.
    const auto transport = std::dynamic_pointer_cast<ac::com::someip::Someip_transport>(
        ac::com::runtime::Component_singleton::transport());
    ASSERT_NE(transport, nullptr);
    // The unicast override reaches the transport's deployment.
    EXPECT_EQ(transport->deployment().unicast, "127.0.0.5");
    // A configured port of 0 becomes the port the system assigned, so a non-zero value shows the
    // socket is bound.
    EXPECT_NE(transport->udp_port(), 0);
}

}  // namespace
