#include "Adapter/someip/generated/interfaces/time/proxy.h"
#include "support/proxy_field_check.h"
#include "support/wire_bytes.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace qtime = qel::services::time;
using namespace qtime::datatypes;
using zul::wire::Expect_wire_form;

TEST(TimeDatatypes, ExamplesOnTheWire) {
    DT_times_struct times;
    times.type = DT_Time_times_type{1};
    times.timeZoneOffset = std::string();
    Expect_wire_form(std::vector<DT_times_struct>{times},
                     "00 00 00 10, 00 00 00 0C, 20 00 00 00 00 01, 70 03 00 00 00 00");
    times.unixTime = 100U;
    Expect_wire_form(std::vector<DT_times_struct>{times},
                     "00 00 00 1A, 00 00 00 16, 20 00 00 00 00 01, 70 03 00 00 00 00, 30 04 00 00 00 00 00 00 00 64");
}

TEST(TimeProxy, FieldsUseTheirIndices) {
    zul::wire::Provided_service<qtime::Time> service;
    qtime::proxy::TimeProxy proxy(service.handle);
    EXPECT_EQ(qtime::Time::k_interface_description, 0x00040002U);
    EXPECT_STREQ(qtime::Time::interface_name(), "qel::services::time::Time");
    DT_timeSettings_struct settings;
    settings.value3 = -4;
    zul::wire::Expect_writable_field(service.provider, proxy.timeSettings, 0, 0, 1,
                                     std::vector<DT_timeSettings_struct>{settings});
    DT_times_struct times;
    times.timeZoneOffset = std::string("+01:00");
    times.unixTime = 1700000000U;
    zul::wire::Expect_writable_field(service.provider, proxy.times, 1, 2, 3, std::vector<DT_times_struct>{times});
}

}  // namespace
