#ifndef BASIC_FUNCTIONS_MODEL_SERIALIZER_H
#define BASIC_FUNCTIONS_MODEL_SERIALIZER_H

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/schema.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace basic_functions {
namespace model {
namespace serialize {

/// Writes and reads one model's stored text:
///   version byte | records ... | 16 lowercase hex digits of MurmurHash64A
/// (seed 0xc70f6907) over every byte before the trailer.
/// It owns the model's schemas, one per version byte.
class Serializer {
public:
    using Elements = std::vector<std::shared_ptr<const Element>>;
    static constexpr std::size_t kTrailerLength = 16;  // hex digits

    /// False, destroying the schema, when its version is taken (or it is null).
    bool RegisterSchema(std::unique_ptr<Schema> schema);
    /// The schema of exactly this version, or null.
    Schema* SchemaForVersion(unsigned char version) const;
    /// The schema with the highest version, or null.
    Schema* DefaultSchema() const;
    void Reset();

    /// The text and whether every element was written. A failed text still
    /// ends with its trailer; without any schema it is the trailer alone.
    std::pair<std::string, bool> Serialize(const Elements& elements, Schema* schema = nullptr) const;
    /// The elements in stored order and whether the whole text was read. On a
    /// failed record the elements before it come back with false. known may be
    /// null; it is not changed.
    std::pair<std::vector<std::shared_ptr<Element>>, bool> DeSerialize(const std::string& text,
                                                                       const KnownElements* known = nullptr) const;

private:
    std::map<unsigned char, std::unique_ptr<Schema>> m_schemas;
};

}  // namespace serialize
}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_SERIALIZER_H
