#ifndef ARA_REST_URI_H
#define ARA_REST_URI_H

#include "ara/rest/allocator.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ara {
namespace rest {

/// A URI reference: [scheme ":"] ["//" authority] path ["?" query]
/// ["#" fragment], for example "http://[::]:80/" or "/a/b?x=y". Immutable;
/// made by Uri::Builder.
class Uri {
public:
    /// The path, split at "/". Empty segments ("//", a leading or trailing
    /// "/") are not counted.
    class Path {
    public:
        std::size_t NumSegments() const noexcept { return m_segments.size(); }
        /// Segment at index, percent-decoded; throws InvalidArgumentException
        /// when there is none.
        const std::string& GetSegment(std::size_t index) const;
        const std::vector<std::string>& GetSegments() const noexcept { return m_segments; }
        /// The path as written, not decoded.
        const std::string& ToString() const noexcept { return m_text; }

    private:
        friend class Uri;
        std::string m_text;
        std::vector<std::string> m_segments;
    };

    /// The query, split at "&" into key=value parameters; a parameter without
    /// "=" has an empty value. Keys and values are percent-decoded ("+" stays
    /// "+"), so "%24expand" reads as "$expand".
    class Query {
    public:
        using Parameter = std::pair<std::string, std::string>;

        bool HasKey(std::string_view key) const noexcept;
        /// The value of the first parameter with this key; throws
        /// InvalidArgumentException when there is none.
        const std::string& GetValue(std::string_view key) const;
        const std::vector<Parameter>& GetParameters() const noexcept { return m_parameters; }
        /// The query as written, without "?", not decoded.
        const std::string& ToString() const noexcept { return m_text; }

    private:
        friend class Uri;
        std::string m_text;
        std::vector<Parameter> m_parameters;
    };

    /// Reads a URI text; parts may be replaced before ToUri.
    class Builder {
    public:
        /// Throws InvalidArgumentException when text is no URI reference: a
        /// byte outside printable ASCII, a "%" without two hex digits, a bad
        /// port or IPv6 literal. LogicException without an allocator.
        explicit Builder(std::string_view text, Allocator* allocator = GetDefaultAllocator());
        explicit Builder(const Uri& uri, Allocator* allocator = GetDefaultAllocator());

        /// Replaces the path ("" or starting with "/" when there is an authority).
        Builder& SetPath(std::string_view path);
        /// Replaces the query (text after "?"); nullopt removes it.
        Builder& SetQuery(std::optional<std::string_view> query);

        /// Throws InvalidArgumentException when a replaced part is invalid.
        Uri ToUri() const;

    private:
        std::optional<std::string> m_scheme;
        std::optional<std::string> m_authority;
        std::string m_path;
        std::optional<std::string> m_query;
        std::optional<std::string> m_fragment;
    };

    /// The empty URI reference "".
    Uri() = default;
    /// A copy; the allocator is checked like the Builder's, the texts live
    /// in standard strings.
    Uri(const Uri& other, Allocator* allocator);

    /// The URI as text. false: as written; true: percent-escapes decoded.
    std::string ToString(bool decoded = false) const;

    bool HasScheme() const noexcept { return m_scheme.has_value(); }
    /// Lower case, "" when there is none.
    std::string GetScheme() const;
    bool HasAuthority() const noexcept { return m_authority.has_value(); }
    /// The host without the brackets of an IPv6 literal, for example "::".
    const std::string& GetHost() const noexcept { return m_host; }
    std::optional<std::uint16_t> GetPort() const noexcept { return m_port; }
    const Path& GetPath() const noexcept { return m_path; }
    bool HasQuery() const noexcept { return m_query_text.has_value(); }
    /// Empty when there is no query.
    const Query& GetQuery() const noexcept { return m_query; }
    bool HasFragment() const noexcept { return m_fragment.has_value(); }
    std::string GetFragment() const;

    friend bool operator==(const Uri& a, const Uri& b) noexcept { return a.m_text == b.m_text; }
    friend bool operator!=(const Uri& a, const Uri& b) noexcept { return a.m_text != b.m_text; }

private:
    friend class Builder;
    static Uri Parse(std::string text);

    std::string m_text;
    std::optional<std::string> m_scheme;
    std::optional<std::string> m_authority;
    std::string m_host;
    std::optional<std::uint16_t> m_port;
    Path m_path;
    std::optional<std::string> m_query_text;
    Query m_query;
    std::optional<std::string> m_fragment;
};

}  // namespace rest
}  // namespace ara

#endif  // ARA_REST_URI_H
