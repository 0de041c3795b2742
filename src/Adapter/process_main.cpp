#include "Adapter/process_main.h"

#include "Adapter/vehicle_network.h"
#include "application.h"
#include "ara/stm/component_client.h"
#include "com/someip/someip_transport.h"
#include "naro/settings.h"
#include "posix/descriptor_budget.h"
#include "process_setup.h"

#include <iostream>
#include <malloc.h>
#include <stdexcept>
#include <utility>

namespace plom {

int RunProcess(int argc, char** argv, const DelegateMaker& make_delegate) {
    // First of all: nothing may open a file before descriptors 0-2 are taken.
    PrepareProcess();
    // Each REST answer (up to tens of KiB) is made and freed on a server
    // thread; with glibc's 128 KiB default every thread heap was handed back
    // after nearly every answer (madvise and a TLB flush on every core),
    // halving the rate. Keeps at most 1 MiB free on top of each heap.
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
    // Before the settings: -h prints the usage whatever they hold.
    yorn::Options options = yorn::OptionParser(argc, argv);
    // Each REST server reads these again: a value they cannot take stops the
    // start here, before anything runs, instead of a server that listens
    // elsewhere than asked or not at all.
    naro::Settings rest;
    try {
        rest = naro::Settings::Load(options.naro_config_file);
    } catch (const std::invalid_argument& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    // The file the REST servers read, so that the log names it.
    options.naro_config_file = naro::Settings::ConfigPath(options.naro_config_file);
    // Before anything accepts a connection: the caps take what the descriptor
    // limit leaves beside the process's own files and connections.
    posix::PlanConnections(posix::RaiseDescriptorLimit(),
                           {{"SOME/IP over TCP", ac::com::someip::k_max_accepted_connections},
                            {"REST", rest.bounds.max_connections},
                            {"state socket", ara::stm::kMaxConnections}});
    // Before the delegate: its skeletons and proxies take the transport as they are built.
    if (!StartVehicleNetwork(std::cerr)) {
        return 1;
    }
    Application& application = Application::Instance();
    const int status =
        application.start(make_delegate ? make_delegate(argc, argv, std::move(options))
                                        : std::make_unique<ZUL__OBRA1_Sys_Rudureve_01>(argc, argv, std::move(options)));
    StopVehicleNetwork();
    return status;
}

}  // namespace plom
