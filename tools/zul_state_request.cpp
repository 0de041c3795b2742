// Asks the running process to enter a state, as state management would, and
// prints the confirmation. Exit status: 0 kSuccess, 1 kGeneralError (or any
// other answer), 2 bad usage or no answer.
#include "ara/stm/component_client.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <iostream>
#include <stdexcept>
#include <string>

namespace {

constexpr int kDefaultTimeoutSeconds = 30;

void PrintUsage(const char* program) {
    std::cerr << "Usage: " << program << " [-s SOCKET] [-w SECONDS] STATE\n"
              << "Sends STATE (for example kPrepSD or kOn) to the process and prints its confirmation.\n"
              << "  -s, --socket   the process's state socket, default $" << ara::stm::kStateSocketVariable << " or "
              << ara::stm::kDefaultStateSocket << "\n"
              << "  -w, --wait     seconds to wait for the answer, default " << kDefaultTimeoutSeconds << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::string socket_path = ara::stm::StateSocketPath();
    long timeout_seconds = kDefaultTimeoutSeconds;
    const option options[] = {{"socket", required_argument, nullptr, 's'},
                              {"wait", required_argument, nullptr, 'w'},
                              {"help", no_argument, nullptr, 'h'},
                              {nullptr, 0, nullptr, 0}};
    for (int option = 0; (option = getopt_long(argc, argv, "s:w:h", options, nullptr)) != -1;) {
        if (option == 's') {
            socket_path = optarg;
        } else if (option == 'w') {
            char* end = nullptr;
            timeout_seconds = std::strtol(optarg, &end, 10);
            if (*end != '\0' || timeout_seconds <= 0 || timeout_seconds > 3600) {
                std::cerr << argv[0] << ": -w " << optarg << ": wait must be 1 to 3600 seconds\n";
                return 2;
            }
        } else {
            PrintUsage(argv[0]);
            return 2;
        }
    }
    if (optind != argc - 1) {
        PrintUsage(argv[0]);
        return 2;
    }
    try {
        std::string const answer =
            ara::stm::SendStateRequest(socket_path, argv[optind], std::chrono::seconds(timeout_seconds));
        std::cout << answer << std::endl;
        return answer == ara::stm::AnswerText(ara::stm::ComponentClientReturnType::kSuccess) ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 2;
    }
}
