/*
 * Records what a test's services do as text lines in one shared, mutex-guarded list, so a test can
 * check the order of offers, withdrawals, event samples and log messages. Timeline_log_sink and
 * Recording_transport each hold a shared pointer to the same Timeline and append to it from
 * whichever thread calls them. Tests read it back through Entries or Starting and reset it with
 * Clear. FailOffer and FailNotify register names that make later offer or notify calls throw
 * before anything is recorded or passed on.
 */
#ifndef ZUL_TESTS_SUPPORT_RECORDING_TRANSPORT_H
#define ZUL_TESTS_SUPPORT_RECORDING_TRANSPORT_H

#include "ara/log/log_sink.h"
#include "com/runtime/exceptions.h"
#include "com/runtime/transport.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

/// What a test's services did, in one order: log texts, offers,
/// withdrawals and event samples, one line each.
class Timeline {
public:
    // Appended under the lock, so entries from several threads keep one total order.
    void Add(std::string entry) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(std::move(entry));
    }
    // Returns a copy taken under the lock, so the caller can iterate it while other threads keep
    // adding.
    std::vector<std::string> Entries() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    /// The entries that start with `prefix`.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> found;
        // Filters a snapshot, so the lock is not held here; an entry shorter than the prefix never
        // matches, e.g. "offer " matches "offer S 1" but not "stop S 1".
        for (auto& entry : Entries()) {
            if (entry.compare(0, prefix.size(), prefix) == 0) {
                found.push_back(entry);
            }
        }
        return found;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.clear();
    }

private:
    // Mutable so the const readers can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

/// Every emitted message as "log <text>" (errors as "error <text>"),
/// without the communication stack's own trace records.
class Timeline_log_sink : public ara::log::LogSink {
public:
    explicit Timeline_log_sink(std::shared_ptr<Timeline> timeline) : m_timeline(std::move(timeline)) {}
    void Write(const ara::log::LogRecord& record) override {
        // Records of the "ACOM" context never reach the timeline.
        if (record.context_id == "ACOM") {
            return;
        }
        // Only kError gets "error "; every other level, warnings included, becomes "log ".
        m_timeline->Add((record.level == ara::log::LogLevel::kError ? "error " : "log ") + record.text);
    }

private:
    std::shared_ptr<Timeline> m_timeline;
};

/// The in-process transport, recording "offer <service> <instance>",
/// "stop <service> <instance>" and "event <instance> <index> <hex bytes>";
/// offers and samples of the instances named fail as the platform's do.
class Recording_transport : public ac::com::runtime::In_process_transport {
public:
    explicit Recording_transport(std::shared_ptr<Timeline> timeline) : m_timeline(std::move(timeline)) {}

    void FailOffer(const std::string& service, const std::string& instance) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Keyed as service and instance joined by one space, the same form offer builds, so both
        // parts must match exactly.
        m_failing_offers.insert(service + " " + instance);
    }
    void FailNotify(const std::string& instance) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failing_samples.insert(instance);
    }

    void offer(const std::string& service, const ac::com::runtime::Instance_id& instance,
               std::shared_ptr<ac::com::runtime::Service_provider> provider) override {
        const std::string name = service + " " + instance.to_string();
        // A refused offer throws before it is recorded or forwarded, so neither the timeline nor
        // the base transport sees it.
        if (Fails(m_failing_offers, name)) {
            throw ac::com::Communication_exception("offer refused: " + name);
        }
        m_timeline->Add("offer " + name);
        In_process_transport::offer(service, instance, std::move(provider));
    }
    void stop_offer(const std::string& service, const ac::com::runtime::Instance_id& instance) override {
        m_timeline->Add("stop " + service + " " + instance.to_string());
        In_process_transport::stop_offer(service, instance);
    }
    void notify(const std::string& service, const ac::com::runtime::Instance_id& instance, std::uint16_t event,
                const ac::com::runtime::Payload& sample) override {
        // Matched by instance alone, so every event of every service on that instance throws.
        if (Fails(m_failing_samples, instance.to_string())) {
            throw ac::com::Communication_exception("send refused: " + instance.to_string());
        }
        std::string entry = "event " + instance.to_string() + " " + std::to_string(event);
        // Each byte becomes " %02x" (hex holds space, two digits and terminator): payload {0x01,
        // 0xAB} on instance 1, event 3 gives "event 1 3 01 ab".
        for (const std::uint8_t byte : sample) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", byte);
            entry += hex;
        }
        // Added before the base transport is called, so anything added to the timeline during
        // delivery comes after it.
        m_timeline->Add(entry);
        In_process_transport::notify(service, instance, event, sample);
    }

private:
    // Uses this class's own lock, not the timeline's; it guards only the two failure sets.
    bool Fails(const std::set<std::string>& failing, const std::string& name) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return failing.count(name) != 0;
    }

    std::shared_ptr<Timeline> m_timeline;
    std::mutex m_mutex;
    std::set<std::string> m_failing_offers;
    std::set<std::string> m_failing_samples;
};

}  // namespace test_support

#endif  // ZUL_TESTS_SUPPORT_RECORDING_TRANSPORT_H
