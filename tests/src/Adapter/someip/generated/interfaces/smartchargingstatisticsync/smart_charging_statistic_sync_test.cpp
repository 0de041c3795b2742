#include "Adapter/someip/generated/interfaces/smartchargingstatisticsync/proxy.h"
#include "support/proxy_field_check.h"
#include "support/wire_bytes.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

namespace scss = qel::services::smartchargingstatisticsync;
using namespace scss::datatypes;
using zul::wire::Expect_wire_form;

TEST(SmartChargingStatisticSyncDatatypes, ExamplesOnTheWire) {
    DT_chargingCoreInformations_struct core;
    core.chargingBatteryEnergy = 12U;
    Expect_wire_form(std::vector<DT_chargingCoreInformations_struct>{core},
                     "00 00 00 0A, 00 00 00 06, 20 07, 00 00 00 0C");

    DT_chargingExtendedInformations_struct extended;
    extended.value17 = true;
    extended.currentSoc = 80U;
    Expect_wire_form(std::vector<DT_chargingExtendedInformations_struct>{extended},
                     "00 00 00 0D, 00 00 00 09, 00 11 01, 20 13 00 00 00 50");

    DT_chargingExtendedInformations_struct list;
    list.value5 = U32_list{1, 2, 3};
    Expect_wire_form(std::vector<DT_chargingExtendedInformations_struct>{list},
                     "00 00 00 16, 00 00 00 12, 70 05, 00 00 00 0C, 00 00 00 01, 00 00 00 02, 00 00 00 03");

    // Any 32-bit enumeration value passes unchanged.
    DT_chargingExtendedInformations_struct cost;
    cost.costKind = DT_SmartChargingStatisticSync_chargingExtendedInformations_costKind{0xFFFFFFFFU};
    Expect_wire_form(std::vector<DT_chargingExtendedInformations_struct>{cost},
                     "00 00 00 0A, 00 00 00 06, 20 04 FF FF FF FF");
}

TEST(SmartChargingStatisticSyncProxy, FieldsUseTheirIndices) {
    zul::wire::Provided_service<scss::SmartChargingStatisticSync> service;
    scss::proxy::SmartChargingStatisticSyncProxy proxy(service.handle);
    EXPECT_EQ(scss::SmartChargingStatisticSync::k_interface_description, 0x00040002U);
    DT_chargingCoreInformations_struct core;
    core.chargingType = DT_SmartChargingStatisticSync_chargingCoreInformations_chargingType{2};
    zul::wire::Expect_writable_field(service.provider, proxy.chargingCoreInformations, 0, 0, 1,
                                     std::vector<DT_chargingCoreInformations_struct>{core});
    DT_chargingExtendedInformations_struct extended;
    extended.currentSoc = 55U;
    zul::wire::Expect_writable_field(service.provider, proxy.chargingExtendedInformations, 1, 2, 3,
                                     std::vector<DT_chargingExtendedInformations_struct>{extended});
}

}  // namespace
