#ifndef ZUL_TESTS_VEHICLE_PEER_RECORDING_OUTPUT_H
#define ZUL_TESTS_VEHICLE_PEER_RECORDING_OUTPUT_H

#include "vehicle_peer/vehicle_peer.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zul {
namespace vehicle_peer {

/// Keeps the peer's lines for the tests, which wait for the ones they expect.
class Recording_output final : public Line_output {
public:
    void WriteLine(const std::string& line) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(line);
        }
        m_changed.notify_all();
    }

    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

    /// The parsed lines that `matches`, once there are at least `count` of
    /// them or 5 s have passed.
    std::vector<Json> WaitFor(const std::function<bool(const Json&)>& matches, std::size_t count = 1) const {
        std::vector<Json> found;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(5), [&] {
            found.clear();
            for (const auto& line : m_lines) {
                const Json value = Json::parse(line, nullptr, false);
                if (!value.is_discarded() && matches(value)) {
                    found.push_back(value);
                }
            }
            return found.size() >= count;
        });
        return found;
    }

    /// The values received for a sync field, waiting for at least `count`.
    std::vector<Json> FieldValues(const std::string& field, std::size_t count = 1) const {
        std::vector<Json> values;
        for (const auto& line : WaitFor([&](const Json& j) { return j.value("field", "") == field; }, count)) {
            values.push_back(line.contains("value") ? line["value"] : line);
        }
        return values;
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

}  // namespace vehicle_peer
}  // namespace zul

#endif  // ZUL_TESTS_VEHICLE_PEER_RECORDING_OUTPUT_H
