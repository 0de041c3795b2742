/*
 * Parses URI text into a scheme, authority, host, port, path segments, query parameters and
 * fragment, and rebuilds URI text from replaced parts. Parse first checks every character and
 * escape of the whole text. It then peels the scheme, fragment, query and authority off a
 * string_view, and what remains is the path. Raw parts are stored, and segments, parameters, the
 * host and the fragment are percent-decoded. Builder copies the raw parts and lets the path and
 * query be replaced. ToUri reassembles the text, reparses it, and refuses a result in which a
 * replaced part changed how the rest reads.
 */
#include "ara/rest/uri.h"

#include "ara/rest/exceptions.h"

#include <algorithm>
#include <cctype>

namespace ara {
namespace rest {
namespace {

// The message quotes at most the first 256 characters of the text.
[[noreturn]] void Refuse(std::string_view text, const char* reason) {
    std::string message = "Invalid URI '";
    message.append(text.substr(0, 256)).append("': ").append(reason);
    throw InvalidArgumentException(message);
}

// Returns -1 for a non-hex character, which callers test for.
int HexValue(char c) noexcept {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Printable ASCII only: blanks, control bytes and non-ASCII bytes must be
// percent-encoded; every "%" starts an escape of two hex digits.
void CheckCharacters(std::string_view text) {
    // A '%' within the last two positions lacks its digits. For "a%4" (size 3, i=1), i+2 is 3, so
    // the text is refused. For "%41", i+2 is 2, which is in range.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte <= 0x20 || byte >= 0x7f) {
            Refuse(text, "character not allowed");
        }
        if (byte == '%' && (i + 2 >= text.size() || HexValue(text[i + 1]) < 0 || HexValue(text[i + 2]) < 0)) {
            Refuse(text, "'%' without two hex digits");
        }
    }
}

// Escapes are known to be well formed (CheckCharacters).
std::string Decode(std::string_view text) {
    // Each %XY becomes one byte, so the result is never longer than the input. For example,
    // "a%2Fb" decodes to "a/b".
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%') {
            decoded.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

// scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), ended by ":" before
// any "/", "?" or "#".
std::size_t SchemeLength(std::string_view text) noexcept {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return 0;
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == ':') {
            return i;
        }
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return 0;
        }
    }
    return 0;
}

// The allocator is only checked here and is not used otherwise.
void CheckNoAllocator(const Allocator* allocator) {
    if (allocator == nullptr) {
        throw LogicException("Adapter has no allocator");
    }
}

}  // namespace

// Segments are already decoded, and empty ones are not stored, so an index counts only non-empty
// segments.
const std::string& Uri::Path::GetSegment(std::size_t index) const {
    if (index >= m_segments.size()) {
        throw InvalidArgumentException("URI path has no segment " + std::to_string(index));
    }
    return m_segments[index];
}

bool Uri::Query::HasKey(std::string_view key) const noexcept {
    return std::any_of(m_parameters.begin(), m_parameters.end(),
                       [key](const Parameter& parameter) { return parameter.first == key; });
}

// Keys are compared after decoding, and the first match wins. For example, "a=1&a=2" gives "1",
// and a key written without '=' has the value "".
const std::string& Uri::Query::GetValue(std::string_view key) const {
    for (const Parameter& parameter : m_parameters) {
        if (parameter.first == key) {
            return parameter.second;
        }
    }
    std::string message = "URI query has no key '";
    message.append(key).append("'");
    throw InvalidArgumentException(message);
}

// The copy is made first and the allocator is checked afterwards. The allocator is not stored.
Uri::Uri(const Uri& other, Allocator* allocator) : Uri(other) {
    CheckNoAllocator(allocator);
}

// m_text is the text exactly as given to Parse. Decoding covers the whole text, so an escaped '/',
// '?' or '#' comes out as the plain character.
std::string Uri::ToString(bool decoded) const {
    return decoded ? Decode(m_text) : m_text;
}

// Lower-cased on every call. The stored scheme keeps its original case, and the result is empty
// when there is no scheme.
std::string Uri::GetScheme() const {
    std::string scheme = m_scheme.value_or(std::string());
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

// Returns an empty string both when there is no fragment and when the fragment is empty, as in
// "x#".
std::string Uri::GetFragment() const {
    return m_fragment ? Decode(*m_fragment) : std::string();
}

Uri Uri::Parse(std::string text) {
    // Every Decode call below relies on this check having found only well-formed escapes.
    CheckCharacters(text);
    Uri uri;
    std::string_view rest(text);

    if (const std::size_t length = SchemeLength(rest); length > 0) {
        uri.m_scheme = std::string(rest.substr(0, length));
        // The length plus one also drops the ':' that ends the scheme.
        rest.remove_prefix(length + 1);
    }
    // The fragment is split off first because it may itself hold a '?'. For example, "a?b#c?d"
    // gives fragment "c?d", query "b" and path "a".
    if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        uri.m_fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
        uri.m_query_text = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    // An authority exists only when "//" starts what is left. It runs up to the first '/' or to
    // the end of the text.
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        const std::string_view authority = rest.substr(0, slash);
        uri.m_authority = std::string(authority);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);

        // Userinfo is dropped by starting after the last '@'. For example, "user@host:8080" leaves
        // "host:8080".
        std::string_view host_port =
            authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
        std::string_view port;
        // An IPv6 literal is stored raw between its brackets, without decoding. Only a ':' port
        // may follow the closing bracket.
        if (!host_port.empty() && host_port[0] == '[') {
            const std::size_t close = host_port.find(']');
            if (close == std::string_view::npos) {
                Refuse(text, "unclosed IPv6 literal");
            }
            uri.m_host = std::string(host_port.substr(1, close - 1));
            const std::string_view after = host_port.substr(close + 1);
            if (!after.empty() && after[0] != ':') {
                Refuse(text, "text after the IPv6 literal");
            }
            port = after.empty() ? after : after.substr(1);
        } else {
            // Otherwise, the first ':' separates the decoded host from the port.
            const std::size_t colon = host_port.find(':');
            uri.m_host = Decode(host_port.substr(0, colon));
            port = colon == std::string_view::npos ? std::string_view() : host_port.substr(colon + 1);
        }
        if (!port.empty()) {
            // The in-loop test stops the number growing once it passes 65535, and the test after
            // the loop catches the last digit. For example, "65536" reaches 65536 and is refused
            // after the loop, while "070" gives 70. An empty port leaves m_port unset.
            unsigned long number = 0;
            for (const char c : port) {
                if (c < '0' || c > '9' || number > 65535) {
                    Refuse(text, "bad port");
                }
                number = number * 10 + static_cast<unsigned long>(c - '0');
            }
            if (number > 65535) {
                Refuse(text, "bad port");
            }
            uri.m_port = static_cast<std::uint16_t>(number);
        }
    }

    // Segments are split on raw '/' before decoding, so "%2F" stays inside its segment, and empty
    // segments are skipped. For example, "/a//b%2Fc/" gives ["a", "b/c"]. The inclusive bound,
    // with npos capped to the size, also takes a last segment that has no trailing '/'.
    uri.m_path.m_text = std::string(rest);
    std::size_t start = 0;
    while (start <= rest.size()) {
        const std::size_t end = std::min(rest.find('/', start), rest.size());
        if (end > start) {
            uri.m_path.m_segments.push_back(Decode(rest.substr(start, end - start)));
        }
        start = end + 1;
    }

    // Parameters split on '&', and empty ones are skipped. Each parameter splits at its first '='.
    // For example, "x=1&&y&z=a=b" gives (x,1), (y,""), (z,"a=b").
    if (uri.m_query_text) {
        const std::string_view query(*uri.m_query_text);
        uri.m_query.m_text = *uri.m_query_text;
        start = 0;
        while (start <= query.size()) {
            const std::size_t end = std::min(query.find('&', start), query.size());
            const std::string_view parameter = query.substr(start, end - start);
            if (!parameter.empty()) {
                const std::size_t equals = parameter.find('=');
                uri.m_query.m_parameters.emplace_back(
                    Decode(parameter.substr(0, equals)),
                    equals == std::string_view::npos ? std::string() : Decode(parameter.substr(equals + 1)));
            }
            start = end + 1;
        }
    }
    // Every part above was copied out as a std::string before this move, because the string_views
    // point into text.
    uri.m_text = std::move(text);
    return uri;
}

// Parse errors are thrown before the allocator is checked.
Uri::Builder::Builder(std::string_view text, Allocator* allocator) : Builder(Parse(std::string(text)), allocator) {}

// Copies the raw, undecoded parts, so rebuilding the URI keeps the original escapes.
Uri::Builder::Builder(const Uri& uri, Allocator* allocator)
    : m_scheme(uri.m_scheme),
      m_authority(uri.m_authority),
      m_path(uri.m_path.m_text),
      m_query(uri.m_query_text),
      m_fragment(uri.m_fragment) {
    CheckNoAllocator(allocator);
}

// The new path is not checked until ToUri.
Uri::Builder& Uri::Builder::SetPath(std::string_view path) {
    m_path = std::string(path);
    return *this;
}

// nullopt removes the query, while an empty view keeps a '?' followed by an empty query.
Uri::Builder& Uri::Builder::SetQuery(std::optional<std::string_view> query) {
    m_query = query ? std::optional<std::string>(std::string(*query)) : std::nullopt;
    return *this;
}

// Assembles the parts in order: scheme ':', '//' authority, path, '?' query, '#' fragment. Parse
// then checks characters and escapes as for any input text.
Uri Uri::Builder::ToUri() const {
    std::string text;
    if (m_scheme) {
        text.append(*m_scheme).push_back(':');
    }
    if (m_authority) {
        // A path without a leading '/' would run into the authority. An empty path is allowed.
        if (!m_path.empty() && m_path[0] != '/') {
            Refuse(m_path, "a path after an authority must start with '/'");
        }
        text.append("//").append(*m_authority);
    }
    text.append(m_path);
    if (m_query) {
        text.append("?").append(*m_query);
    }
    if (m_fragment) {
        text.append("#").append(*m_fragment);
    }
    Uri uri = Parse(std::move(text));
    // A replaced path or query must not change how the other parts read.
    if (uri.m_path.m_text != m_path || uri.m_query_text != m_query) {
        // For example, SetPath("/a?b") builds "/a?b", which parses as path "/a" with query "b".
        // That differs from m_path, so the result is refused.
        Refuse(uri.m_text, "a replaced part holds '?' or '#'");
    }
    return uri;
}

}  // namespace rest
}  // namespace ara
