#ifndef BASIC_FUNCTIONS_MODEL_SCHEMA_H
#define BASIC_FUNCTIONS_MODEL_SCHEMA_H

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/input_stream.h"
#include "BasicFunctions/model/output_stream.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace basic_functions {
namespace model {
namespace serialize {

/// Elements by id, against which references in records are resolved.
using KnownElements = std::unordered_map<std::string, std::shared_ptr<Element>>;

/// The codec of one version of a model's record format: one element to one
/// record and back, on top of the primitive encodings given here. Integers
/// are big-endian; the double alone is little-endian.
///
/// Nothing here throws or logs: every operation reports failure through its
/// result.
class Schema {
public:
    static constexpr std::size_t kMaxStringLength = 65535;  // bytes
    static constexpr std::size_t kMaxListLength = 255;      // items

    virtual ~Schema() = default;

    virtual unsigned char Version() const = 0;
    /// Writes one record; false for an element type this schema does not know.
    virtual bool ToStream(const std::shared_ptr<const Element>& element, OutputStream& out) const = 0;
    /// Reads one record, resolving references through known.
    virtual std::pair<std::shared_ptr<Element>, bool> FromStream(InputStream& in, const KnownElements& known) const = 0;

    virtual bool Append(bool value, OutputStream& out) const;            // 00 or 01
    virtual bool Append(unsigned char value, OutputStream& out) const;   // 1 byte
    virtual bool Append(unsigned short value, OutputStream& out) const;  // 2 bytes, big-endian
    virtual bool Append(long value, OutputStream& out) const;            // 8 bytes, big-endian
    virtual bool Append(double value, OutputStream& out) const;          // IEEE 754, little-endian
    /// A count byte, then each item as a string; false for more than 255 items,
    /// or at the first item that fails (what was written stays).
    virtual bool Append(const std::vector<std::string>& values, OutputStream& out) const;
    /// A count byte, then each item as a signed 64-bit integer; false for more than 255 items.
    virtual bool Append(const std::vector<long>& values, OutputStream& out) const;
    /// A 16-bit length, then the raw bytes; false, writing nothing, above 65535 bytes.
    virtual bool Append(const std::string& value, OutputStream& out) const;
    /// A text literal would otherwise be written as a bool.
    bool Append(const char* value, OutputStream& out) const = delete;

    /// Any non-zero byte is true.
    virtual std::pair<bool, bool> ExtractBool(InputStream& in) const;
    virtual std::pair<unsigned char, bool> ExtractByte(InputStream& in) const;
    virtual std::pair<unsigned short, bool> ExtractUInt16(InputStream& in) const;
    virtual std::pair<long, bool> ExtractInt64(InputStream& in) const;
    virtual std::pair<double, bool> ExtractDouble(InputStream& in) const;
    virtual std::pair<std::string, bool> ExtractString(InputStream& in) const;
    virtual std::pair<std::vector<std::string>, bool> ExtractStringArray(InputStream& in) const;
    virtual std::pair<std::vector<long>, bool> ExtractIntegerArray(InputStream& in) const;

protected:
    /// The start of every record: typeTag, propertyCount, the id marker 0, the id.
    bool AppendRecordHead(unsigned char type_tag, unsigned char property_count, const std::string& id,
                          OutputStream& out) const;

    /// Reads the rest of one record after its typeTag: propertyCount, the id
    /// marker (must be 0), the id, then propertyCount - 1 pairs. The element
    /// is made with T's id-and-initialiser constructor; inside it,
    /// read_pair(element, propertyId, in) extracts and applies one value and
    /// answers false for an unknown propertyId or a value it cannot extract.
    template <typename T>
    std::pair<std::shared_ptr<Element>, bool> ExtractRecord(
        InputStream& in, const std::function<bool(T&, unsigned char, InputStream&)>& read_pair) const {
        const auto count = ExtractByte(in);
        if (!count.second) {
            return {nullptr, false};
        }
        const auto marker = ExtractByte(in);
        if (!marker.second || marker.first != 0) {
            return {nullptr, false};
        }
        const auto id = ExtractString(in);
        if (!id.second) {
            return {nullptr, false};
        }
        bool ok = true;
        auto element = std::make_shared<T>(id.first, [&](T& created) {
            for (unsigned pair = 1; pair < count.first; ++pair) {
                const auto property = ExtractByte(in);
                if (!property.second || !read_pair(created, property.first, in)) {
                    ok = false;
                    return false;
                }
            }
            return true;
        });
        return {std::move(element), ok};
    }

    /// A stored reference: the empty id is no element; any other id must name
    /// an element of type T in known.
    template <typename T>
    static bool Resolve(const std::string& id, const KnownElements& known, std::shared_ptr<T>& element) {
        element.reset();
        if (id.empty()) {
            return true;
        }
        const auto found = known.find(id);
        if (found == known.end()) {
            return false;
        }
        element = std::dynamic_pointer_cast<T>(found->second);
        return element != nullptr;
    }
};

}  // namespace serialize
}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_SCHEMA_H
