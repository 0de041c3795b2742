#include "Adapter/someip/generated/interfaces/unitmaster/proxy.h"
#include "support/proxy_field_check.h"
#include "support/wire_bytes.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

namespace um = qel::services::unitmaster;
using namespace um::datatypes;
using zul::wire::Expect_wire_form;

TEST(UnitMasterDatatypes, ExamplesOnTheWire) {
    DT_units_struct units;
    Uuid uuid{};
    uuid.fill(0xAB);
    units.value0 = uuid;
    Expect_wire_form(std::vector<DT_units_struct>{units},
                     "00 00 00 1A, 00 00 00 16, 70 00, 00 00 00 10, AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB AB");

    // Every member present decodes whole.
    DT_units_struct full;
    full.value0 = uuid;
    full.value1 = std::string("km");
    full.dateFormat = DT_UnitMaster_units_dateFormat{1};
    full.dateFormatConfiguration = dateFormat_list{DT_UnitMaster_units_dateFormatConfiguration{2}};
    full.restrictionReason = DT_UnitMaster_units_restrictionReason{3};
    full.speedUnitTachometer = DT_UnitMaster_units_speedUnitTachometer{4};
    full.massUnit = DT_UnitMaster_units_massUnit{0xFFFFFFFFU};
    full.massUnitConfiguration = massUnit_list{};
    const auto bytes = ac::com::someip::serialization::encode_field_value(std::vector<DT_units_struct>{full});
    EXPECT_EQ(ac::com::someip::serialization::decode_field_value<DT_units_struct>(bytes.data(), bytes.size()),
              std::vector<DT_units_struct>{full});
}

TEST(UnitMasterProxy, FieldUsesItsIndices) {
    zul::wire::Provided_service<um::UnitMaster> service;
    um::proxy::UnitMasterProxy proxy(service.handle);
    EXPECT_EQ(um::UnitMaster::k_interface_description, 0x00020001U);
    DT_units_struct units;
    units.speedUnit = DT_UnitMaster_units_speedUnit{7};
    zul::wire::Expect_writable_field(service.provider, proxy.units, 0, 0, 1, std::vector<DT_units_struct>{units});
}

}  // namespace
