#include "Adapter/someip/generated/interfaces/displayspeed/proxy.h"
#include "support/proxy_field_check.h"
#include "support/wire_bytes.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

namespace ds = qel::services::displayspeed;
using namespace ds::datatypes;

TEST(DisplaySpeedDatatypes, SpeedWarningSizes) {
    // value1 takes 3 bytes (tag and one byte), every other member 6.
    DT_speedWarnings_struct warning;
    warning.value1 = true;
    zul::wire::Expect_wire_form(std::vector<DT_speedWarnings_struct>{warning}, "00 00 00 07, 00 00 00 03, 00 01 01");
    warning.unit = DT_DisplaySpeed_speedWarnings_unit{2};
    warning.value7 = 9U;
    zul::wire::Expect_wire_form(std::vector<DT_speedWarnings_struct>{warning},
                                "00 00 00 13, 00 00 00 0F, 00 01 01, 20 03 00 00 00 02, 20 07 00 00 00 09");
}

TEST(DisplaySpeedProxy, FieldsUseTheirIndices) {
    zul::wire::Provided_service<ds::DisplaySpeed> service;
    ds::proxy::DisplaySpeedProxy proxy(service.handle);
    EXPECT_EQ(ds::DisplaySpeed::k_interface_description, 0x00040003U);
    DT_speedBlockings_struct blocking;
    blocking.value2 = true;
    zul::wire::Expect_readable_field(service.provider, proxy.speedBlockings, 0, 0,
                                     std::vector<DT_speedBlockings_struct>{blocking});
    DT_speedWarnings_struct warning;
    warning.value2 = 130U;
    zul::wire::Expect_writable_field(service.provider, proxy.speedWarnings, 1, 1, 2,
                                     std::vector<DT_speedWarnings_struct>{warning});
    DT_speeds_struct speed;
    speed.value1 = 88.5F;
    zul::wire::Expect_readable_field(service.provider, proxy.speeds, 2, 3, std::vector<DT_speeds_struct>{speed});
}

}  // namespace
