#include "vehicle_peer/peer_network.h"

#include "com/someip/someip_transport.h"
#include "support/taken_port.h"
#include "support/temporary_path.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace zul {
namespace vehicle_peer {
namespace {

/// The configuration the build puts beside the executables, and so beside
/// this test program.
std::string ShippedConfiguration() {
    char self[4096] = {};
    const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string path(self, size > 0 ? static_cast<std::size_t>(size) : 0);
    return path.substr(0, path.rfind('/') + 1) + "someip_deployment.json";
}

class PeerNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ZUL_COM_SD_PORT", std::to_string(test_support::TakePort(SOCK_DGRAM)).c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("ZUL_COM_CONFIG");
        ::unsetenv("ZUL_COM_SD_PORT");
        ::unsetenv("ZUL_COM_UNICAST");
        std::remove(m_path.c_str());
    }

    /// The shipped configuration without the service `interface`, named in ZUL_COM_CONFIG.
    void ConfigureWithout(const std::string& interface) {
        std::ifstream shipped(ShippedConfiguration());
        nlohmann::json config = nlohmann::json::parse(shipped);
        auto& services = config["services"];
        for (auto it = services.begin(); it != services.end(); ++it) {
            if ((*it)["interface"] == interface) {
                services.erase(it);
                break;
            }
        }
        std::ofstream(m_path) << config.dump();
        ::setenv("ZUL_COM_CONFIG", m_path.c_str(), 1);
    }

    std::string m_path{test_support::TemporaryPath("peer_network.json")};
};

// Beside the application on one host: an address, ports and a client id
// of its own, from the configuration the application uses.
TEST_F(PeerNetworkTest, ThePeerTakesAnAddressPortsAndClientIdOfItsOwn) {
    std::ostringstream errors;
    const auto transport =
        std::dynamic_pointer_cast<ac::com::someip::Someip_transport>(StartPeerNetwork(ShippedConfiguration(), errors));
    ASSERT_NE(transport, nullptr) << errors.str();
    EXPECT_EQ(errors.str(), "");
    EXPECT_EQ(transport->deployment().unicast, k_peer_unicast);
    EXPECT_EQ(transport->deployment().client_id, 0x0102);
    EXPECT_NE(transport->udp_port(), 0);
    EXPECT_NE(transport->udp_port(), 30501);

    ::setenv("ZUL_COM_UNICAST", "127.0.0.6", 1);
    const auto elsewhere =
        std::dynamic_pointer_cast<ac::com::someip::Someip_transport>(StartPeerNetwork(ShippedConfiguration(), errors));
    ASSERT_NE(elsewhere, nullptr) << errors.str();
    EXPECT_EQ(elsewhere->deployment().unicast, "127.0.0.6");
}

// What the peer cannot start with is one line that names the setting.
TEST_F(PeerNetworkTest, AConfigurationThePeerCannotUseIsOneLine) {
    struct Case {
        const char* missing;
        const char* line;
    };
    const Case cases[] = {
        {"qel::services::time::Time", "qel::services::time::Time"},
        {"qel::services::diag::d_1173::DataIdentifier_TOSKNaroHttpDataBusServiceNotAvailable",
         "qel::services::diag::d_1173::DataIdentifier_TOSKNaroHttpDataBusServiceNotAvailable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        ConfigureWithout(c.missing);
        std::ostringstream errors;
        EXPECT_EQ(StartPeerNetwork(ShippedConfiguration(), errors), nullptr);
        const std::string text = errors.str();
        EXPECT_EQ(text.find("SOME/IP configuration refused (ZUL_COM_CONFIG=" + m_path + "): "), 0U) << text;
        EXPECT_NE(text.find(c.line), std::string::npos) << text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }

    ::unsetenv("ZUL_COM_CONFIG");
    std::ostringstream errors;
    EXPECT_EQ(StartPeerNetwork("/nonexistent/someip_deployment.json", errors), nullptr);
    EXPECT_EQ(errors.str().find("SOME/IP configuration refused (/nonexistent/someip_deployment.json (or "
                                "ZUL_COM_CONFIG)): "),
              0U)
        << errors.str();

    ::setenv("ZUL_COM_UNICAST", "10.255.255.1", 1);  // not an address of this host
    std::ostringstream unbound;
    EXPECT_EQ(StartPeerNetwork(ShippedConfiguration(), unbound), nullptr);
    EXPECT_EQ(unbound.str().find("SOME/IP cannot start ("), 0U) << unbound.str();
}

}  // namespace
}  // namespace vehicle_peer
}  // namespace zul
