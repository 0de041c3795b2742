#include "Adapter/someip/generated/chargingmanagementcore/datatypes.h"
#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/datatypes.h"
#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/datatypes.h"
#include "Adapter/someip/generated/interfaces/displayspeed/datatypes.h"
#include "Adapter/someip/generated/interfaces/positioning/datatypes.h"
#include "Adapter/someip/generated/interfaces/smartchargingstatisticsync/datatypes.h"
#include "Adapter/someip/generated/interfaces/time/datatypes.h"
#include "Adapter/someip/generated/interfaces/unitmaster/datatypes.h"
#include "support/wire_bytes.h"

#include <gtest/gtest.h>

namespace {

using zul::wire::Hex;
using zul::wire::Tags;

struct Table_case {
    const char* record;
    ac::com::someip::serialization::Tag_range (*tags)();
    const char* bytes;  // the table's entries in member order
};

#define QEL_TABLE(ns, record, bytes) \
    { #record, &qel::services::ns::datatypes::record::get_tlv_tags, bytes }

const Table_case k_tables[] = {
    QEL_TABLE(chargingmanagementcore, DT_chargingPlugs_struct, "2000 7001 7002 2003 2004 2005"),
    QEL_TABLE(chargingmanagementcore, DT_chargingProcessInformation_struct,
              "2000 2001 7002 7003 2004 7005 2006 2007 2008 7009 700A 700B 700F 200C 700D 700E"),
    QEL_TABLE(chargingmanagementcore, DT_immediateActions_struct, "2000 7001 7002 7003 7004"),
    QEL_TABLE(chargingmanagementcore, DT_immediateChargingOptions_struct, "2000 7001 7002 7003 7004 7005 7006"),
    QEL_TABLE(chargingmanagementcore, DT_notificationMarkers_struct, "2000 7001 7002 7003 0004"),
    QEL_TABLE(chargingmanagementcore, DT_notifications_struct, "2000 2001 2002"),
    QEL_TABLE(chargingmanagementcore, DT_oruUpdateApprovals_struct, "2000 0001"),
    QEL_TABLE(chargingmanagementcore, DT_pastErrorInformation_struct, "2000 2001 2002 0003"),
    QEL_TABLE(chargingmanagementcore, DT_resetToFactoryData_struct, "7000 2001"),
    QEL_TABLE(chargingmanagementcore, DT_switchControls_struct, "7000 2001 7002 2003 2004"),
    QEL_TABLE(chargingmanagementcore, DT_valueControls_struct,
              "7000 2001 2002 2003 2004 2005 2006 2007 2008 2009 200A 700B"),
    QEL_TABLE(chargingmanagementcore, DT_valueIndications_struct,
              "7000 2001 2002 2003 7004 2005 2006 2007 2008 2009 200A 200B"),
    QEL_TABLE(chargingmanagementcore, DT_views_struct, "2000 2001 2002"),
    QEL_TABLE(chargingmanagementextendedsync, DT_activeChargingProfiles_struct,
              "20 00, 00 01, 00 02, 20 03, 20 04, 20 05, 20 06, 20 07, 20 08"),
    QEL_TABLE(
        chargingmanagementextendedsync, DT_estimatedTimesAndInfos_struct,
        "20 00, 00 01, 00 02, 20 03, 20 04, 20 05, 20 06, 20 07, 00 08, 20 09, 20 0A, 20 0B, 20 0C, 20 0D, 20 0E"),
    QEL_TABLE(chargingmanagementextendedsync, DT_nextChargingTimers_struct,
              "20 00, 00 01, 20 02, 20 03, 20 04, 20 05, 20 06, 00 07, 00 08"),
    QEL_TABLE(chargingmanagementextendedsync, DT_preferredChargingTimes_struct,
              "20 00, 00 01, 20 02, 20 03, 20 04, 20 05"),
    QEL_TABLE(diagnosticdatadistribution, DT_dataValuesHash_struct, "2001 2002 3003"),
    QEL_TABLE(displayspeed, DT_speeds_struct, "2000 2001 2002 2003 0004 2005 2006 2007"),
    QEL_TABLE(displayspeed, DT_speedWarnings_struct, "2000 0001 2002 2003 2004 2005 2006 2007"),
    QEL_TABLE(displayspeed, DT_speedBlockings_struct, "2000 0001 0002 2003 2004 2005"),
    QEL_TABLE(positioning, DT_positions_struct,
              "2000 2001 3002 3003 2004 2005 2006 2007 2008 2009 200A 200B 200C 200D 200E 200F 2010 2011 "
              "2012 2013 2014 2015 2016 2017 2018 2019 201A 201B 201C 201D 201E 201F 2020 2021 2022 2023"),
    QEL_TABLE(positioning, DT_posMapInfo_struct,
              "2000 0001 2002 2003 2004 3005 2006 2007 2008 2009 200A 200B 200C 200D 000E 000F 0010 0011 "
              "2012 2013 2014 2015 2016 0017 0018 2019 201A 201B 201C"),
    QEL_TABLE(smartchargingstatisticsync, DT_chargingCoreInformations_struct,
              "2000 2001 2002 2003 2004 2005 2006 2007 2008 2009"),
    QEL_TABLE(smartchargingstatisticsync, DT_chargingExtendedInformations_struct,
              "2000 2001 2002 2003 2004 7005 7006 7007 7008 7009 700A 700B 700C 000D 700E 700F 0010 0011 2012 2013"),
    QEL_TABLE(time, DT_times_struct, "2000 7001 3002 7003 3004 2005"),
    QEL_TABLE(time, DT_timeSettings_struct, "7000 0001 2002 2003"),
    QEL_TABLE(unitmaster, DT_units_struct,
              "7000 7001 2002 7003 2004 7005 2006 7007 2008 2009 200A 700B 200C 700D 200E 700F "
              "2010 7011 2012 7013 2014 7015 2016 7017 2018 7019"),
};

TEST(GeneratedTagTables, EveryTableHasTheListedBytes) {
    for (const auto& table : k_tables) {
        SCOPED_TRACE(table.record);
        EXPECT_EQ(Tags(table.tags()), Hex(table.bytes));
        // Built once and kept: every call hands out the same table.
        EXPECT_EQ(table.tags().first, table.tags().first);
    }
}

}  // namespace
