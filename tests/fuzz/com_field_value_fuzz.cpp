// Decodes arbitrary bytes as a field value of a record type with every
// member type. Any input must either decode or fail with a standard
// exception; a decoded value must encode to bytes that decode and encode
// to the same bytes again.
#include "com/serialization/tlv.h"
#include "com/serialization/tlv_trace.h"
#include "com/testing/all_types_record.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace ser = ac::com::someip::serialization;
    using Record = zul::com_testing::All_types_record;
    std::vector<Record> value;
    try {
        ser::Deserializer in(data, size);
        ser::deserialize_field_value(in, value);
    } catch (const std::exception&) {
        return 0;
    }
    const auto encoded = ser::encode_field_value(value);
    const auto again = ser::decode_field_value<Record>(encoded.data(), encoded.size());
    if (ser::encode_field_value(again) != encoded || again.size() != value.size()) {
        std::abort();
    }
    (void)ser::trace_field_value(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
