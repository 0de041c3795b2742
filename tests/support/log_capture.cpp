#include "support/log_capture.h"

#include "ara/log/line_rate.h"
#include "logger.h"

namespace test_support {

LogCapture::LogCapture() : m_sink(std::make_shared<Sink>()) {
    ara::log::LineRate::Process().Clear();
    ara::log::SetLogSink(m_sink);
}

void InitTestLogger(ara::log::LogLevel level, bool force) {
    // File mode: neither the console nor DLT; the capture sink still sees everything.
    plom::log::Logger::Instance().Init("ZUL__OBRA1_Sys_Rudureve_01", level, ara::log::LogMode::kFile, force);
    // Each test's lines within their rates, whatever the tests before it wrote.
    ara::log::LineRate::Process().Clear();
}

}  // namespace test_support
