#ifndef ADAPTER_NARO_RESET_TO_FACTORY_DATA_FIELDS_H
#define ADAPTER_NARO_RESET_TO_FACTORY_DATA_FIELDS_H

#include "Adapter/naro/naro_object_mapping.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace adapter {
namespace naro {
namespace mapping {

// The one field of a reset-to-factory-data element; both services' elements
// have it, each with its own element type, from their common base.

template <typename Reset>
std::vector<std::string> WriteResetToFactoryData(const Reset& element, ara::rest::ogm::Object& object,
                                                 std::int16_t level) {
    static const FieldWriter<Reset> kWriters[] = {
        {Reset::Property::resetToFactoryData, WriteString<&Reset::GetResetToFactoryDataString, Reset>},
    };
    return WriteFields(element, object, level, kWriters);
}

/// The value by its name, through the setter of the elements' common base.
template <typename Reset>
bool ReadResetName(Reset& reset, const ara::rest::ogm::Object& request, const char* name) {
    using Base = typename Reset::ResetToFactoryDataBase;
    return ReadString<Base, &Base::SetResetToFactoryData>(reset, request, name);
}

template <typename Reset>
BuiltElement<Reset> ReadResetToFactoryData(std::unique_ptr<Reset> element, const ara::rest::ogm::Object& request) {
    static const FieldReader<Reset> kReaders[] = {
        {"resetToFactoryData", Reset::Property::resetToFactoryData, basic_functions::error_code::Reason::InvalidValue,
         ReadResetName<Reset>},
    };
    return ReadFields(std::move(element), request, kReaders);
}

}  // namespace mapping
}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_RESET_TO_FACTORY_DATA_FIELDS_H
