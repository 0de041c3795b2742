// The test server of rest_load.sh: service "/bench" with one collection of
// ten elements, served where NARO_LISTEN says (or the configuration file
// given as the first argument) until SIGINT or SIGTERM. Prints the port.
#include "ara/rest/ogm/value.h"
#include "ara/rest/uri.h"
#include "ara/rest/uuid.h"
#include "naro/server.h"

#include <csignal>
#include <iostream>
#include <memory>
#include <string>

namespace {

ara::rest::Uri MakeUri(const std::string& text) {
    return ara::rest::Uri::Builder(text).ToUri();
}

}  // namespace

int main(int argc, char** argv) {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // the server threads inherit the mask

    auto service = std::make_shared<naro::ServerService>(ara::rest::Uuid(), MakeUri("/bench"), "bench");
    auto resource = std::make_shared<naro::ServerResource>(ara::rest::Uuid::MakeV5("/bench/items"),
                                                           MakeUri("/bench/items"), "items");
    for (int i = 0; i < 10; ++i) {
        const auto uuid = ara::rest::Uuid::MakeV5("item" + std::to_string(i));
        auto element =
            std::make_shared<naro::ServerElement>(uuid, MakeUri("/bench/items/" + uuid.ToString()), "BenchObject");
        element->SetFieldValue("customName", ara::rest::ogm::String("profile " + std::to_string(i)));
        element->SetFieldValue("gpsRadius", ara::rest::ogm::Int(100 + i));
        element->SetFieldValue("isSmartChargingUsed", ara::rest::ogm::Bool(i % 2 == 0));
        resource->Add(element);
    }
    service->Add(resource);

    naro::Server server("rest_load", argc > 1 ? argv[1] : "/nonexistent/naro_config.json");
    server.Add(service);
    server.Start(false);
    server.RegisterServices({MakeUri("http://[::1]:0/")});
    std::cout << "port " << server.GetPort() << std::endl;

    int received = 0;
    sigwait(&signals, &received);
    server.Stop(true);
    return 0;
}
