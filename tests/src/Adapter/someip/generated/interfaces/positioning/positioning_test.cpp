#include "Adapter/someip/generated/interfaces/positioning/proxy.h"
#include "support/proxy_field_check.h"
#include "support/wire_bytes.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

namespace pos = qel::services::positioning;
using namespace pos::datatypes;

TEST(PositioningDatatypes, PositionOnTheWire) {
    DT_positions_struct position;
    position.latitude = 1.0;
    position.accuracy = 2.0F;
    position.value35 = 7U;
    zul::wire::Expect_wire_form(std::vector<DT_positions_struct>{position},
                                "00 00 00 1A, 00 00 00 16, 30 02 3F F0 00 00 00 00 00 00, 20 11 40 00 00 00, "
                                "20 23 00 00 00 07");
}

TEST(PositioningProxy, FieldsUseTheirIndices) {
    zul::wire::Provided_service<pos::Positioning> service;
    pos::proxy::PositioningProxy proxy(service.handle);
    EXPECT_EQ(pos::Positioning::k_interface_description, 0x00020002U);
    DT_posMapInfo_struct info;
    info.directionOnLink = DT_Positioning_posMapInfo_directionOnLink{3};
    zul::wire::Expect_readable_field(service.provider, proxy.posMapInfo, 0, 0, std::vector<DT_posMapInfo_struct>{info});
    DT_positions_struct position;
    position.longitude = 9.5;
    zul::wire::Expect_readable_field(service.provider, proxy.positions, 1, 1,
                                     std::vector<DT_positions_struct>{position});
}

}  // namespace
