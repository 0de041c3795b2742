/*
 * Tests parse_deployment, which reads a JSON configuration into a Deployment: addresses, ports,
 * service discovery timing, and services with their instances, methods and events. Bad input is
 * refused with a Deployment_error naming the service and key at fault. load_deployment reads the
 * same from a file. apply_environment then overrides the unicast address and the service discovery
 * port and multicast from environment variables, throwing Setting_error on a bad value.
 * require_interface checks that a service maps every event and method index an interface needs.
 */
#include "com/someip/deployment.h"

#include "support/temporary_path.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ac::com::someip::Deployment;
using ac::com::someip::Deployment_error;
using ac::com::someip::parse_deployment;
using ac::com::someip::Protocol;

// One service with a field (Get, Set, notifier) and a method of its own,
// two instances, one on a port of its own.
const char* const k_valid = R"({
  "unicast": "127.0.0.2",
  "udp_port": 30501,
  "tcp_port": 30502,
  "client_udp_port": 30503,
  "udp_receive_buffer": 1048576,
  "client_id": "0x0101",
  "request_timeout_ms": 2000,
  "tcp_max_message_size": 200000,
  "service_discovery": {"multicast": "224.244.224.245", "port": 30490, "initial_delay_min_ms": 0,
                        "initial_delay_max_ms": 10, "repetitions_base_delay_ms": 20, "repetitions_max": 2,
                        "cyclic_offer_delay_ms": 500, "ttl_s": 2},
  "services": [
    {"interface": "zul::test::Demo", "service_id": "0x4001", "major_version": 1, "minor_version": 0,
     "protocol": "udp",
     "instances": [{"name": "1", "instance_id": "0x0001"}, {"name": "2", "instance_id": 2, "port": 0}],
     "methods": [{"index": 0, "method_id": "0x0001", "name": "values.Get"},
                 {"index": 1, "method_id": "0x0002", "name": "values.Set"},
                 {"index": 2, "method_id": 3}],
     "events": [{"index": 0, "event_id": "0x8001", "eventgroup": "0x0001", "name": "values"},
                {"index": 1, "event_id": "0x8002", "eventgroup": 1, "field": false}]}
  ]
})";

TEST(DeploymentTest, ValidConfigurationIsReadWhole) {
    const Deployment deployment = parse_deployment(k_valid);
    EXPECT_EQ(deployment.unicast, "127.0.0.2");
    EXPECT_EQ(deployment.udp_port, 30501);
    EXPECT_EQ(deployment.tcp_port, 30502);
    EXPECT_EQ(deployment.client_udp_port, 30503);
    EXPECT_EQ(deployment.udp_receive_buffer, 1048576U);
    EXPECT_EQ(deployment.client_id, 0x0101);
    EXPECT_EQ(deployment.request_timeout_ms, 2000U);
    EXPECT_EQ(deployment.service_discovery.ttl_s, 2U);
    EXPECT_EQ(deployment.service_discovery.repetitions_max, 2U);
    ASSERT_EQ(deployment.services.size(), 1U);
    const auto* service = deployment.service("zul::test::Demo");
    ASSERT_NE(service, nullptr);
    // A service is found the same by its interface name or by its numeric id.
    EXPECT_EQ(deployment.service_with_id(0x4001), service);
    EXPECT_EQ(service->protocol, Protocol::udp);
    // method_id is accepted as a plain number as well as a hex string; method_at looks up by index
    // and method_with_id by id, so index 2 holds id 3 while id 2 is at index 1.
    EXPECT_EQ(service->method_at(2)->id, 3);
    EXPECT_EQ(service->method_with_id(2)->index, 1);
    EXPECT_EQ(service->event_with_id(0x8002)->index, 1);
    EXPECT_TRUE(service->event_at(0)->field);
    EXPECT_FALSE(service->event_at(1)->field);
    EXPECT_EQ(service->instance_named("2")->id, 2);
    // An instance with a port key has a port of its own even when that port is 0; instance 1,
    // without the key, does not.
    EXPECT_TRUE(service->instance_named("2")->own_port);
    EXPECT_FALSE(service->instance_with_id(1)->own_port);
}

// Keys left out take defaults; only the service list is required, as the "{}" case below shows.
TEST(DeploymentTest, DefaultsBindLoopback) {
    const Deployment deployment = parse_deployment(R"({"services": []})");
    EXPECT_EQ(deployment.unicast, "127.0.0.1");
    EXPECT_EQ(deployment.service_discovery.multicast, "224.244.224.245");
    EXPECT_EQ(deployment.service_discovery.port, 30490);
    EXPECT_EQ(deployment.client_udp_port, 0);
    EXPECT_EQ(deployment.udp_receive_buffer, 4U * 1024U * 1024U);
}

/// `k_valid` with `from` replaced by `to` (once).
std::string Changed(const std::string& from, const std::string& to) {
    std::string text = k_valid;
    const auto at = text.find(from);
    // A from text not found in k_valid fails here, so a mistyped case is not mistaken for a
    // refusal; the text is then returned unchanged.
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(DeploymentTest, RefusalsNameTheServiceAndTheKey) {
    struct Case {
        std::string text;
        std::string service;
        std::string key;
    };
    const std::string demo = "zul::test::Demo";
    // Each case changes one thing in k_valid. Text that is not JSON or not an object names neither
    // service nor key, and top-level problems name no service. A service without an interface is
    // named by its position, services[0], and nested keys by path, such as instances[1].port.
    // Among the rules shown: client_udp_port and an instance port may not repeat udp_port, and two
    // instances may not both lack a port. The initial delay minimum may not exceed the maximum,
    // and a cyclic offer delay of 2000 ms against a ttl of 2 s is refused under ttl_s.
    const std::vector<Case> cases = {
        {"{", "", ""},
        {"[]", "", ""},
        {"{}", "", "services"},
        {Changed("\"client_id\"", "\"clientid\""), "", "clientid"},
        {Changed("\"127.0.0.2\"", "\"::1\""), "", "unicast"},
        {Changed("\"127.0.0.2\"", "\"0.0.0.0\""), "", "unicast"},
        {Changed("\"127.0.0.2\"", "\"224.0.0.1\""), "", "unicast"},
        {Changed("\"udp_port\": 30501", "\"udp_port\": 70000"), "", "udp_port"},
        {Changed("\"udp_port\": 30501", "\"udp_port\": -1"), "", "udp_port"},
        {Changed("\"client_udp_port\": 30503", "\"client_udp_port\": 30501"), "", "client_udp_port"},
        {Changed("\"udp_receive_buffer\": 1048576", "\"udp_receive_buffer\": 268435457"), "", "udp_receive_buffer"},
        {Changed("\"0x0101\"", "\"0x\""), "", "client_id"},
        {Changed("\"0x0101\"", "\"0x0\""), "", "client_id"},
        {Changed("\"multicast\": \"224.244.224.245\"", "\"multicast\": \"10.0.0.1\""), "",
         "service_discovery.multicast"},
        {Changed("\"ttl_s\": 2", "\"ttl_s\": 2, \"tll\": 1"), "", "service_discovery.tll"},
        {Changed("\"ttl_s\": 2", "\"ttl_s\": 0"), "", "service_discovery.ttl_s"},
        {Changed("\"cyclic_offer_delay_ms\": 500", "\"cyclic_offer_delay_ms\": 2000"), "", "service_discovery.ttl_s"},
        {Changed("\"initial_delay_min_ms\": 0", "\"initial_delay_min_ms\": 11"), "",
         "service_discovery.initial_delay_min_ms"},
        {Changed("\"interface\": \"zul::test::Demo\", ", ""), "services[0]", "interface"},
        {Changed("\"service_id\": \"0x4001\"", "\"service_id\": \"0xFFFF\""), demo, "service_id"},
        {Changed("\"service_id\": \"0x4001\", ", ""), demo, "service_id"},
        {Changed("\"major_version\": 1", "\"major_version\": 255"), demo, "major_version"},
        {Changed("\"protocol\": \"udp\"", "\"protocol\": \"sctp\""), demo, "protocol"},
        {Changed("\"protocol\": \"udp\"", "\"protocol\": \"udp\", \"ports\": 1"), demo, "ports"},
        {Changed("\"instance_id\": 2, \"port\": 0", "\"instance_id\": 2"), demo, "instances[1].port"},
        {Changed("\"instance_id\": 2", "\"instance_id\": 1"), demo, "instances[1].instance_id"},
        {Changed("\"name\": \"2\"", "\"name\": \"1\""), demo, "instances[1].name"},
        {Changed("\"port\": 0", "\"port\": 30501"), demo, "instances[1].port"},
        {Changed(
             "\"instances\": [{\"name\": \"1\", \"instance_id\": \"0x0001\"}, {\"name\": \"2\", \"instance_id\": 2, "
             "\"port\": 0}]",
             "\"instances\": []"),
         demo, "instances"},
        {Changed("\"method_id\": 3", "\"method_id\": \"0x8000\""), demo, "methods[2].method_id"},
        {Changed("\"method_id\": 3", "\"method_id\": 2"), demo, "methods[2].method_id"},
        {Changed("{\"index\": 2, \"method_id\": 3}", "{\"index\": 1, \"method_id\": 3}"), demo, "methods[2].index"},
        {Changed("{\"index\": 2, \"method_id\": 3}", "{\"index\": 2}"), demo, "methods[2].method_id"},
        {Changed("{\"index\": 2, \"method_id\": 3}", "{\"index\": 2, \"method_id\": 3, \"id\": 3}"), demo,
         "methods[2].id"},
        {Changed("\"event_id\": \"0x8001\"", "\"event_id\": \"0x0001\""), demo, "events[0].event_id"},
        {Changed("\"eventgroup\": \"0x0001\", ", ""), demo, "events[0].eventgroup"},
        {Changed("\"field\": false", "\"field\": 0"), demo, "events[1].field"},
        {Changed("\"events\": [", "\"eventz\": ["), demo, "events"},
        {Changed("]\n}", ", {\"interface\": \"zul::test::Demo\"}]\n}"), demo, "service_id"},
    };
    // Each case must throw Deployment_error; a parse that returns fails the case, and SCOPED_TRACE
    // shows which text it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_deployment(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const Deployment_error& e) {
            EXPECT_EQ(e.service(), c.service) << e.what();
            EXPECT_EQ(e.key(), c.key) << e.what();
        }
    }
}

// The second service is complete here, so the refusal is the repeated interface, named by
// position; the last case above, lacking service_id, is refused for that key first.
TEST(DeploymentTest, ServiceUsedTwiceIsRefused) {
    const std::string twice = Changed("]\n}", R"(, {"interface": "zul::test::Demo", "service_id": 2, "major_version": 1,
      "minor_version": 0, "protocol": "udp", "instances": [{"name": "1", "instance_id": 1}], "methods": [],
      "events": []}]
})");
    try {
        parse_deployment(twice);
        FAIL() << "accepted";
    } catch (const Deployment_error& e) {
        EXPECT_EQ(e.key(), "services[1]");
        EXPECT_NE(std::string(e.what()).find("\"zul::test::Demo\" is used twice"), std::string::npos) << e.what();
    }
}

TEST(DeploymentTest, RefusalTextNamesServiceKeyAndProblem) {
    try {
        parse_deployment(Changed("\"method_id\": 3", "\"method_id\": 2"));
        FAIL() << "accepted";
    } catch (const Deployment_error& e) {
        // Full message format: the service in quotes, then the key in quotes, then the problem,
        // with the repeated id printed in hex.
        EXPECT_STREQ(e.what(), "service \"zul::test::Demo\": key \"methods[2].method_id\": 0x2 is used twice");
    }
}

TEST(DeploymentTest, UnreadableFileIsRefused) {
    try {
        // A path with no file behind it is refused with text saying it cannot be read.
        ac::com::someip::load_deployment(test_support::TemporaryPath("no_such_config.json"));
        FAIL() << "accepted";
    } catch (const Deployment_error& e) {
        EXPECT_NE(std::string(e.what()).find("cannot read"), std::string::npos) << e.what();
    }
    const std::string path = test_support::TemporaryPath("deployment.json");
    // The temporary ofstream is destroyed at the end of this statement, so the file is written and
    // closed before load_deployment reads it.
    std::ofstream(path) << k_valid;
    EXPECT_EQ(ac::com::someip::load_deployment(path).udp_port, 30501);
    std::remove(path.c_str());
}

TEST(DeploymentTest, EnvironmentOverridesAddressAndServiceDiscovery) {
    Deployment deployment = parse_deployment(k_valid);
    ::setenv("ZUL_COM_UNICAST", "127.0.0.9", 1);
    ::setenv("ZUL_COM_SD_PORT", "40000", 1);
    ::setenv("ZUL_COM_SD_MULTICAST", "239.1.2.3", 1);
    // The three variables replace the values k_valid gave.
    ac::com::someip::apply_environment(deployment);
    EXPECT_EQ(deployment.unicast, "127.0.0.9");
    EXPECT_EQ(deployment.service_discovery.port, 40000);
    EXPECT_EQ(deployment.service_discovery.multicast, "239.1.2.3");
    // A bad value is named as the variable it is, not as a key of the file.
    const struct {
        const char* name;
        const char* value;
        const char* line;
    } refused[] = {
        {"ZUL_COM_SD_PORT", "forty",
         "ZUL_COM_SD_PORT=forty refused: ZUL_COM_SD_PORT takes a whole number from 1 to 65535 (unset: the "
         "configuration's service_discovery.port)"},
        {"ZUL_COM_SD_PORT", "0", "ZUL_COM_SD_PORT=0 refused: ZUL_COM_SD_PORT takes a whole number from 1 to 65535"},
        {"ZUL_COM_UNICAST", "::1",
         "ZUL_COM_UNICAST=::1 refused: ZUL_COM_UNICAST takes the IPv4 address of an interface of this host (unset: "
         "the configuration's unicast)"},
        {"ZUL_COM_SD_MULTICAST", "127.0.0.1",
         "ZUL_COM_SD_MULTICAST=127.0.0.1 refused: ZUL_COM_SD_MULTICAST takes an IPv4 multicast address, 224.0.0.0 "
         "to 239.255.255.255 (unset: the configuration's service_discovery.multicast)"},
    };
    for (const auto& c : refused) {
        // The variables were set above, so getenv is not null here; the value is put back after
        // each case so only one variable is bad at a time.
        const std::string kept = std::getenv(c.name);
        ::setenv(c.name, c.value, 1);
        try {
            ac::com::someip::apply_environment(deployment);
            ADD_FAILURE() << "accepted: " << c.line;
        } catch (const ac::com::someip::Setting_error& e) {
            // rfind at 0 tests that the message starts with the expected line, so text after it,
            // such as the unset note the port 0 line leaves out, may follow.
            EXPECT_EQ(std::string(e.what()).rfind(c.line, 0), 0U) << e.what();
        }
        ::setenv(c.name, kept.c_str(), 1);
    }
    // Empty is unset: the file's values stay.
    for (const char* name : {"ZUL_COM_UNICAST", "ZUL_COM_SD_PORT", "ZUL_COM_SD_MULTICAST"}) {
        ::setenv(name, "", 1);
    }
    // This is a fresh parse, since deployment above still holds the overridden values; set empty,
    // the variables leave the file's values as they were.
    Deployment from_file = parse_deployment(k_valid);
    ac::com::someip::apply_environment(from_file);
    EXPECT_EQ(from_file.unicast, parse_deployment(k_valid).unicast);
    EXPECT_EQ(from_file.service_discovery.port, parse_deployment(k_valid).service_discovery.port);
    EXPECT_EQ(from_file.service_discovery.multicast, parse_deployment(k_valid).service_discovery.multicast);
    ::unsetenv("ZUL_COM_UNICAST");
    ::unsetenv("ZUL_COM_SD_PORT");
    ::unsetenv("ZUL_COM_SD_MULTICAST");
}

TEST(DeploymentTest, InterfaceCheckNamesTheMissingIndex) {
    const Deployment deployment = parse_deployment(k_valid);
    // k_valid maps event indices 0 and 1 and method indices 0 to 2, so two events and three
    // methods pass. One more of either names the first missing index, and an unknown interface
    // names the services key.
    EXPECT_NO_THROW(ac::com::someip::require_interface(deployment, "zul::test::Demo", 2, 3));
    const auto refusal = [&](const std::string& interface, std::uint16_t events, std::uint16_t methods) {
        try {
            ac::com::someip::require_interface(deployment, interface, events, methods);
        } catch (const Deployment_error& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(refusal("zul::test::Demo", 3, 3), "service \"zul::test::Demo\": key \"events\": no event_id for index 2");
    EXPECT_EQ(refusal("zul::test::Demo", 2, 4),
              "service \"zul::test::Demo\": key \"methods\": no method_id for index 3");
    EXPECT_EQ(refusal("zul::test::Other", 0, 0), "service \"zul::test::Other\": key \"services\": missing");
}

}  // namespace
