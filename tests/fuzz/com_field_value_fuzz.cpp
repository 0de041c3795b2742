// Decodes arbitrary bytes as a value of one record type: the first byte
// picks the type (a record type of every member type, or one of the
// services' records), the rest is the payload. Any input must either decode
// or fail with a standard exception; a decoded value must encode to bytes
// that decode and encode to the same bytes again.
#include "Adapter/someip/generated/chargingmanagementcore/datatypes.h"
#include "Adapter/someip/generated/interfaces/chargingmanagementextendedsync/datatypes.h"
#include "Adapter/someip/generated/interfaces/diagnosticdatadistribution/description.h"
#include "Adapter/someip/generated/interfaces/displayspeed/datatypes.h"
#include "Adapter/someip/generated/interfaces/positioning/datatypes.h"
#include "Adapter/someip/generated/interfaces/smartchargingstatisticsync/datatypes.h"
#include "Adapter/someip/generated/interfaces/time/datatypes.h"
#include "Adapter/someip/generated/interfaces/unitmaster/datatypes.h"
#include "com/serialization/plain.h"
#include "com/serialization/tlv.h"
#include "com/serialization/tlv_trace.h"
#include "com/testing/all_types_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <vector>

namespace {

namespace ser = ac::com::someip::serialization;

// Any std::exception while reading means the input is refused, and the check returns quietly. A
// decoded vector is encoded, decoded again and re-encoded, and the run aborts if those bytes or
// the element count differ. The comparison is with the first encoding, not the input, so input
// bytes that decode yet encode differently still pass. Last, the value is traced to compact JSON,
// with invalid UTF-8 replaced rather than thrown.
template <typename Record>
void Check_field_value(const std::uint8_t* data, std::size_t size) {
    std::vector<Record> value;
    try {
        ser::Deserializer in(data, size);
        ser::deserialize_field_value(in, value);
    } catch (const std::exception&) {
        return;
    }
    const auto encoded = ser::encode_field_value(value);
    // This is outside the try, so an exception while reading bytes this code wrote itself escapes
    // and ends the run.
    const auto again = ser::decode_field_value<Record>(encoded.data(), encoded.size());
    if (ser::encode_field_value(again) != encoded || again.size() != value.size()) {
        std::abort();
    }
    (void)ser::trace_field_value(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Writes only the payload of value into a new byte vector through a Serializer bound to it.
// Check_plain compares two such encodings.
template <typename T>
std::vector<std::uint8_t> Encode_plain(const T& value) {
    std::vector<std::uint8_t> bytes;
    ser::Serializer out(bytes);
    ser::write_payload(out, value);
    return bytes;
}

// Runs the same round trip for the types read with read_payload, which are also compared with
// operator==, so T must be default-constructible and equality-comparable. The second read is
// outside the try, so a throw there escapes and ends the run.
template <typename T>
void Check_plain(const std::uint8_t* data, std::size_t size) {
    T value{};
    try {
        ser::Deserializer in(data, size);
        ser::read_payload(in, value);
    } catch (const std::exception&) {
        return;
    }
    const auto encoded = Encode_plain(value);
    T again{};
    ser::Deserializer in(encoded.data(), encoded.size());
    ser::read_payload(in, again);
    if (!(again == value) || Encode_plain(again) != encoded) {
        std::abort();
    }
}

namespace cmc = qel::services::chargingmanagementcore::datatypes;
namespace cmes = qel::services::chargingmanagementextendedsync::datatypes;
namespace ddd = qel::services::diagnosticdatadistribution;
namespace ds = qel::services::displayspeed::datatypes;
namespace pos = qel::services::positioning::datatypes;
namespace scss = qel::services::smartchargingstatisticsync::datatypes;
namespace qtime = qel::services::time::datatypes;
namespace um = qel::services::unitmaster::datatypes;

using Check = void (*)(const std::uint8_t*, std::size_t);
// The first input byte modulo the table size picks the check. With these 32 entries, 256 divides
// evenly, so each entry is reached by eight byte values: for example, 0x21 (33 % 32 = 1) picks
// DT_chargingPlugs_struct. Inserting or removing an entry changes which check every stored input
// reaches.
const Check k_checks[] = {
    &Check_field_value<zul::com_testing::All_types_record>,
    &Check_field_value<cmc::DT_chargingPlugs_struct>,
    &Check_field_value<cmc::DT_chargingProcessInformation_struct>,
    &Check_field_value<cmc::DT_immediateActions_struct>,
    &Check_field_value<cmc::DT_immediateChargingOptions_struct>,
    &Check_field_value<cmc::DT_notificationMarkers_struct>,
    &Check_field_value<cmc::DT_notifications_struct>,
    &Check_field_value<cmc::DT_oruUpdateApprovals_struct>,
    &Check_field_value<cmc::DT_pastErrorInformation_struct>,
    &Check_field_value<cmc::DT_resetToFactoryData_struct>,
    &Check_field_value<cmc::DT_switchControls_struct>,
    &Check_field_value<cmc::DT_valueControls_struct>,
    &Check_field_value<cmc::DT_valueIndications_struct>,
    &Check_field_value<cmc::DT_views_struct>,
    &Check_field_value<cmes::DT_activeChargingProfiles_struct>,
    &Check_field_value<cmes::DT_estimatedTimesAndInfos_struct>,
    &Check_field_value<cmes::DT_nextChargingTimers_struct>,
    &Check_field_value<cmes::DT_preferredChargingTimes_struct>,
    &Check_field_value<ddd::datatypes::DT_dataValuesHash_struct>,
    &Check_plain<ddd::datatypes::DT_ListOfIds>,
    &Check_plain<ddd::datatypes::DT_DiagnosticValuesResultType>,
    &Check_plain<ddd::DiagnosticDataDistribution::getDiagnosticDataValues::Output>,
    &Check_field_value<ds::DT_speeds_struct>,
    &Check_field_value<ds::DT_speedWarnings_struct>,
    &Check_field_value<ds::DT_speedBlockings_struct>,
    &Check_field_value<pos::DT_positions_struct>,
    &Check_field_value<pos::DT_posMapInfo_struct>,
    &Check_field_value<scss::DT_chargingCoreInformations_struct>,
    &Check_field_value<scss::DT_chargingExtendedInformations_struct>,
    &Check_field_value<qtime::DT_times_struct>,
    &Check_field_value<qtime::DT_timeSettings_struct>,
    &Check_field_value<um::DT_units_struct>,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no selector byte. A one-byte input still runs its check, with a payload
    // of size 0.
    if (size == 0) {
        return 0;
    }
    // data + 1 skips the selector byte, so the payload is size - 1 bytes.
    k_checks[data[0] % std::size(k_checks)](data + 1, size - 1);
    return 0;
}
