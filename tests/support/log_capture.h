#ifndef ZUL_TESTS_SUPPORT_LOG_CAPTURE_H
#define ZUL_TESTS_SUPPORT_LOG_CAPTURE_H

#include "ara/log/log_sink.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace test_support {

/// Collects every emitted message while it lives. Each log statement's rate
/// starts afresh with it: the rates are the process's, and a statement spent
/// by an earlier test would leave this one's lines out.
class LogCapture {
public:
    LogCapture();
    ~LogCapture() { ara::log::SetLogSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<ara::log::LogRecord> Records() const {
        std::lock_guard<std::mutex> lock(m_sink->mutex);
        return m_sink->records;
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& record : Records()) {
            texts.push_back(record.text);
        }
        return texts;
    }

    /// True when some message contains the text.
    bool Contains(const std::string& text) const {
        const auto texts = Texts();
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& t) { return t.find(text) != std::string::npos; });
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(m_sink->mutex);
        m_sink->records.clear();
    }

private:
    struct Sink : ara::log::LogSink {
        void Write(const ara::log::LogRecord& record) override {
            std::lock_guard<std::mutex> lock(mutex);
            records.push_back(record);
        }
        mutable std::mutex mutex;
        std::vector<ara::log::LogRecord> records;
    };
    std::shared_ptr<Sink> m_sink;
};

/// Initialises the process logger for a test: console off, nothing sent to DLT.
void InitTestLogger(ara::log::LogLevel level = ara::log::LogLevel::kVerbose, bool force = false);

}  // namespace test_support

#endif  // ZUL_TESTS_SUPPORT_LOG_CAPTURE_H
