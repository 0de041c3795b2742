#ifndef ZUL_TEST_SUPPORT_DECLARED_MEMBERS_H
#define ZUL_TEST_SUPPORT_DECLARED_MEMBERS_H

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

namespace test_support {

/// `text` without its comments and with its literals blanked, so that no
/// brace or semicolon in them counts.
inline std::string CodeOnly(const std::string& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, 2, "//") == 0) {
            at = text.find('\n', at);
            at = at == std::string::npos ? text.size() : at;
        } else if (text.compare(at, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", at + 2);
            at = end == std::string::npos ? text.size() : end + 2;
            out += ' ';
        } else if (text[at] == '"' ||
                   (text[at] == '\'' && (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]))))) {
            // A quote after a digit separates digits (1'000).
            const char quote = text[at];
            std::size_t end = at + 1;
            while (end < text.size() && text[end] != quote) {
                end += text[end] == '\\' ? 2U : 1U;
            }
            end = std::min(end + 1, text.size());
            out += quote + std::string(end - at > 2 ? end - at - 2 : 0, ' ') + quote;
            at = end;
        } else {
            out += text[at++];
        }
    }
    return out;
}

/// What `struct <name> { ... };` in the C++ header at `path` declares other
/// than by its preprocessor lines (comments left out, literals blanked),
/// trimmed: empty for a struct made wholly of an included list of entries,
/// so that a member written beside the list, in any form, shows here. Throws
/// when the struct is not there or does not end.
inline std::string DeclaredBesideList(const std::string& path, const std::string& name) {
    std::ifstream file(path);
    std::stringstream read;
    read << file.rdbuf();
    const std::string text = CodeOnly(read.str());
    std::smatch match;
    if (!std::regex_search(text, match, std::regex("\\bstruct\\s+" + name + "\\s*\\{"))) {
        throw std::runtime_error("no struct " + name + " in " + path);
    }
    std::string body;
    int depth = 0;
    for (std::size_t at = static_cast<std::size_t>(match.position(0) + match.length(0)); at < text.size(); ++at) {
        const char c = text[at];
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        if (depth < 0) {
            // Preprocessor lines (with their continuations) are the list's.
            body = std::regex_replace(body, std::regex(R"((^|\n)[ \t]*#([^\n]*\\\n)*[^\n]*)"), "$1");
            const auto first = body.find_first_not_of(" \t\r\n");
            return first == std::string::npos ? std::string()
                                              : body.substr(first, body.find_last_not_of(" \t\r\n") - first + 1);
        }
        body += c;
    }
    throw std::runtime_error("struct " + name + " in " + path + " does not end");
}

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_DECLARED_MEMBERS_H
