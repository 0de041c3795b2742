// Feeds arbitrary texts to JSONSerializer::Deserialize. Refusal is the only
// allowed failure; whatever is read must write and read back to the same graph.

#include "ara/rest/exceptions.h"
#include "ara/rest/serialize/json_serializer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ara::rest::serialize::JSONSerializer json;
    ara::rest::Pointer<ara::rest::ogm::Object> read;
    try {
        read = json.Deserialize(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const ara::rest::InvalidArgumentException&) {
        return 0;
    }
    const std::string written = json.Serialize(*read);
    if (json.Serialize(*json.Deserialize(written)) != written || *json.Deserialize(written) != *read) {
        __builtin_trap();
    }
    return 0;
}
