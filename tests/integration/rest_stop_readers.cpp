// Readers for the stop test: one thread per target, each reading it over and
// over on a keep-alive connection (a new one when the server closes it) until
// a connection is refused, that is until the listening socket has closed.
// Once every target has been read 20 times the ready file is made. Prints one
// line per target with the count of each status, then one line per answer
// that is neither 503 nor the 200 the target gave first (at most 5 per
// target). Exit status: 0 when there was none, 1 when there was, 2 when the
// socket stayed open for the 60 s that a reader runs at most.
#include "platform/naro/http_client.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kReadsBeforeReady = 20;
constexpr std::size_t kShownPerTarget = 5;
constexpr std::chrono::seconds kLongest{60};

struct Reader {
    std::string target;
    std::map<std::string, unsigned> counts;  // status, or "closed" for a connection closed unanswered
    std::vector<std::string> unexpected;
    std::size_t unexpected_count{0};
    bool ended{false};  // by a refused connection
};

/// How many readers have read their target often enough, and how many stopped.
struct Progress {
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t ready{0};
    std::size_t stopped{0};

    void Add(std::size_t& count) {
        const std::lock_guard<std::mutex> lock(mutex);
        ++count;
        changed.notify_all();
    }
};

void Read(Reader& reader, std::uint16_t port, Progress& progress) {
    const auto deadline = std::chrono::steady_clock::now() + kLongest;
    std::string first;
    int reads = 0;
    std::unique_ptr<naro_test::RawClient> client;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!client) {
            client = std::make_unique<naro_test::RawClient>(port);
            if (!client->Connected()) {
                reader.ended = true;
                break;
            }
        }
        const naro_test::HttpAnswer answer = client->Exchange("GET", reader.target);
        if (answer.closed) {
            ++reader.counts["closed"];
            client.reset();
            continue;
        }
        ++reader.counts[std::to_string(answer.status)];
        if (answer.status == 200 && first.empty()) {
            first = answer.body;
        }
        const bool expected = answer.status == 503 || (answer.status == 200 && answer.body == first);
        if (!expected && reader.unexpected_count++ < kShownPerTarget) {
            reader.unexpected.push_back(std::to_string(answer.status) + " " + answer.body.substr(0, 200));
        }
        if (++reads == kReadsBeforeReady) {
            progress.Add(progress.ready);
        }
    }
    progress.Add(progress.stopped);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::cerr << "usage: " << argv[0] << " PORT READY_FILE TARGET...\n";
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(std::stoul(argv[1]));
    const std::string ready_file = argv[2];
    std::vector<Reader> readers(static_cast<std::size_t>(argc - 3));
    Progress progress;
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < readers.size(); ++i) {
        readers[i].target = argv[i + 3];
        threads.emplace_back(Read, std::ref(readers[i]), port, std::ref(progress));
    }
    {
        std::unique_lock<std::mutex> lock(progress.mutex);
        progress.changed.wait(lock, [&] { return progress.ready == readers.size() || progress.stopped > 0; });
        if (progress.ready == readers.size()) {
            std::ofstream{ready_file};
        }
    }
    for (auto& thread : threads) {
        thread.join();
    }
    int status = 0;
    for (const auto& reader : readers) {
        std::cout << reader.target;
        for (const auto& [answer, count] : reader.counts) {
            std::cout << " " << answer << ":" << count;
        }
        std::cout << (reader.ended ? "" : " (socket still open)") << '\n';
        if (!reader.ended && status == 0) {
            status = 2;
        }
        if (reader.unexpected_count > 0) {
            status = 1;
        }
    }
    for (const auto& reader : readers) {
        for (const auto& line : reader.unexpected) {
            std::cout << "unexpected: " << reader.target << " " << line << '\n';
        }
    }
    return status;
}
