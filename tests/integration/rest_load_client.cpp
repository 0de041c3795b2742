// Steady REST clients for the reset-under-load test: each thread reads the
// profile collection, creates a profile, creates a timer, reads the
// collection expanded and deletes the profile it created, in turn, each on a
// new connection, until the stop file exists. Prints one line per request when all have stopped:
// "<sent us> <answered us> <kind> <status> <created or deleted id or ->", times of the
// system clock in microseconds, status 000 when no answer came within 5 s.
#include "platform/naro/http_client.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* const kProfiles = "/ChargingManagementExtended/chargingProfiles";
const char* const kTimers = "/ChargingManagementExtended/chargingTimers";

struct Request {
    const char* kind;
    const char* method;
    std::string target;
    std::string body;
};

std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Line(std::int64_t sent, std::int64_t answered, const Request& request,
                 const naro_test::HttpAnswer& answer) {
    char status[8];
    std::snprintf(status, sizeof(status), "%03u", answer.closed ? 0U : answer.status);
    std::string id = "-";
    const auto location = answer.fields.find("location");
    if (location != answer.fields.end()) {
        id = location->second.substr(location->second.rfind('/') + 1);
    } else if (std::string(request.method) == "DELETE") {
        id = request.target.substr(request.target.rfind('/') + 1);
    }
    return std::to_string(sent) + " " + std::to_string(answered) + " " + request.kind + " " + status + " " + id;
}

void Client(std::uint16_t port, const std::string& stop_file, int number, std::vector<std::string>& lines) {
    const std::vector<Request> requests = {
        {"list", "GET", kProfiles, ""},
        {"profile", "POST", kProfiles, "{\"customName\":\"c" + std::to_string(number) + "\"}"},
        {"timer", "POST", kTimers, R"({"departureTime":"06:45:00","isCyclic":false,"isTimerActivated":true})"},
        {"expand", "GET", std::string(kProfiles) + "?$expand=1", ""},
        {"delete", "DELETE", kProfiles, ""},
    };
    while (::access(stop_file.c_str(), F_OK) != 0) {
        std::string created;
        for (const auto& listed : requests) {
            Request request = listed;
            if (std::string(request.kind) == "delete") {
                if (created.empty()) {
                    continue;
                }
                request.target += "/" + created;
            }
            const std::int64_t sent = NowUs();
            naro_test::RawClient client(port);
            naro_test::HttpAnswer answer;
            if (client.Connected()) {
                answer = client.Exchange(request.method, request.target, request.body);
            } else {
                answer.closed = true;
            }
            lines.push_back(Line(sent, NowUs(), request, answer));
            if (std::string(request.kind) == "profile" && answer.status == 201) {
                created = lines.back().substr(lines.back().rfind(' ') + 1);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: " << argv[0] << " PORT CLIENTS STOP_FILE\n";
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(std::stoul(argv[1]));
    const int clients = std::stoi(argv[2]);
    const std::string stop_file = argv[3];
    std::vector<std::vector<std::string>> lines(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back(Client, port, stop_file, i + 1, std::ref(lines[static_cast<std::size_t>(i)]));
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& own : lines) {
        for (const auto& line : own) {
            std::cout << line << '\n';
        }
    }
    return 0;
}
