#ifndef ARA_REST_HEADER_H
#define ARA_REST_HEADER_H

#include "ara/rest/uri.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ara {
namespace rest {

enum class RequestMethod : std::uint8_t { kUnknown, kGet, kPost, kPut, kDelete, kOptions };

/// The head of a request or a reply: method and URI (requests) and header
/// fields in insertion order. Field names compare without regard to case.
class Header {
public:
    using Field = std::pair<std::string, std::string>;

    Header() = default;
    Header(RequestMethod method, Uri uri) : m_method(method), m_uri(std::move(uri)) {}

    RequestMethod GetMethod() const noexcept { return m_method; }
    void SetMethod(RequestMethod method) noexcept { m_method = method; }
    const Uri& GetUri() const noexcept { return m_uri; }
    void SetUri(Uri uri) { m_uri = std::move(uri); }

    /// Appends a field; an existing field of that name stays.
    void InsertField(std::string name, std::string value);
    bool HasField(std::string_view name) const noexcept { return FindField(name) != nullptr; }
    /// The value of the first field of that name, or nullptr.
    const std::string* FindField(std::string_view name) const noexcept;
    const std::vector<Field>& GetFields() const noexcept { return m_fields; }

private:
    RequestMethod m_method{RequestMethod::kUnknown};
    Uri m_uri;
    std::vector<Field> m_fields;
};

}  // namespace rest
}  // namespace ara

#endif  // ARA_REST_HEADER_H
