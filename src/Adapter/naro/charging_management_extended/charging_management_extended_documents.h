// Written by tools/rest_documents.py from its tables; change them there and run it again.
#ifndef ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CHARGING_MANAGEMENT_EXTENDED_DOCUMENTS_H
#define ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CHARGING_MANAGEMENT_EXTENDED_DOCUMENTS_H

#include <array>
#include <string_view>

namespace adapter {
namespace naro {
namespace charging_management_extended {

/// A JSON document served as it stands, byte for byte, without a final newline.
struct NamedDocument {
    std::string_view name;  ///< the service's or a resource's name
    std::string_view text;
};

/// The service's document first, then one per resource in the service's order.
extern const std::array<NamedDocument, 10> kDocuments;

}  // namespace charging_management_extended
}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_CHARGING_MANAGEMENT_EXTENDED_CHARGING_MANAGEMENT_EXTENDED_DOCUMENTS_H
