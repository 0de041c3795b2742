#ifndef ARA_REST_SERIALIZE_JSON_SERIALIZER_H
#define ARA_REST_SERIALIZE_JSON_SERIALIZER_H

#include "ara/rest/allocator.h"
#include "ara/rest/exceptions.h"
#include "ara/rest/ogm/object.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ara {
namespace rest {
namespace serialize {

/// A JSON text refused for a limit of the reader, not for its syntax.
class LimitException : public InvalidArgumentException {
public:
    enum class Limit : std::uint8_t {
        kDepth,   // nested deeper than JSONSerializer::kMaxDepth
        kNumber,  // an integer outside the signed 64-bit range, a number outside the double range
    };
    LimitException(Limit limit, const std::string& what) : InvalidArgumentException(what), m_limit(limit) {}
    Limit GetLimit() const noexcept { return m_limit; }

private:
    Limit m_limit;
};

/// A JSON text refused because one of its objects names a field twice:
/// readers disagree on which of the two values counts.
class DuplicateNameException : public InvalidArgumentException {
public:
    using InvalidArgumentException::InvalidArgumentException;
};

/// JSON text to object graph and back. Keeps field order as it stands in the
/// text; an object that names a field twice is refused.
class JSONSerializer {
public:
    /// Containers nested deeper than this are refused.
    static constexpr std::size_t kMaxDepth = 32;

    explicit JSONSerializer(Allocator* allocator = GetDefaultAllocator()) noexcept : m_allocator(allocator) {}

    /// Parses one JSON object. Throws InvalidArgumentException when the text
    /// is not exactly one object: a syntax error, truncated or trailing text,
    /// invalid UTF-8; a LimitException for nesting deeper than kMaxDepth, an
    /// integer outside the signed 64-bit range or a number outside the double
    /// range; a DuplicateNameException for an object, at any depth, that
    /// names a field twice (names compared as read, so "a" and "\u0061" are
    /// one name). Throws LogicException without an allocator and
    /// std::bad_alloc when memory runs out.
    Pointer<ogm::Object> Deserialize(std::string_view text) const;

    /// Compact JSON (no blanks). Never fails on text content: bytes that are
    /// not UTF-8 become U+FFFD. Non-finite reals are written as null.
    std::string Serialize(const ogm::Value& value) const;

private:
    Allocator* m_allocator;
};

}  // namespace serialize
}  // namespace rest
}  // namespace ara

#endif  // ARA_REST_SERIALIZE_JSON_SERIALIZER_H
