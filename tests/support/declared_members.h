#ifndef ZUL_TEST_SUPPORT_DECLARED_MEMBERS_H
#define ZUL_TEST_SUPPORT_DECLARED_MEMBERS_H

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <fstream>
#include <regex>
#include <set>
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

/// The name a member declaration declares: the last identifier before its
/// initializer, parameter list or end (angle brackets of its type skipped).
inline std::string DeclaredName(const std::string& statement) {
    std::string head;
    int angles = 0;
    for (const char c : statement) {
        if (c == '<') {
            ++angles;
        } else if (c == '>') {
            --angles;
        } else if (angles == 0 && (c == '{' || c == '=' || c == '(')) {
            break;
        }
        head += angles == 0 ? c : ' ';
    }
    static const std::regex last_identifier(R"(([A-Za-z_][A-Za-z_0-9]*)\s*$)");
    std::smatch match;
    return std::regex_search(head, match, last_identifier) ? match[1].str() : std::string();
}

/// The names of the members (data, constants and functions, static or not)
/// that `struct <name> { ... };` declares in the C++ header at `path`: a check
/// of a table against a struct reads the struct's own list this way, so that
/// a member added without its row fails it. Types, aliases and friends
/// declared in the struct are left out. Throws when the struct is not there.
inline std::set<std::string> DeclaredMembers(const std::string& path, const std::string& name) {
    std::ifstream file(path);
    std::stringstream read;
    read << file.rdbuf();
    const std::string text = CodeOnly(read.str());
    std::smatch match;
    if (!std::regex_search(text, match, std::regex("\\bstruct\\s+" + name + "\\s*\\{"))) {
        throw std::runtime_error("no struct " + name + " in " + path);
    }
    std::set<std::string> names;
    std::string statement;
    int depth = 0;
    const auto finish = [&] {
        static const std::regex skipped(
            R"(^\s*((public|private|protected)\s*:\s*)*(using|friend|typedef|struct|class|enum|static_assert)\b)");
        if (statement.find_first_not_of(" \t\r\n") != std::string::npos && !std::regex_search(statement, skipped)) {
            names.insert(DeclaredName(statement));
        }
        statement.clear();
    };
    for (std::size_t at = static_cast<std::size_t>(match.position(0) + match.length(0)); at < text.size(); ++at) {
        const char c = text[at];
        if (depth == 0 && c == '}') {
            return names;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            // A block that closes after a parameter list was a function's body.
            if (--depth == 0 && statement.find('(') < statement.find('{')) {
                statement += c;
                finish();
                continue;
            }
        } else if (depth == 0 && c == ';') {
            finish();
            continue;
        }
        statement += c;
    }
    throw std::runtime_error("struct " + name + " in " + path + " does not end");
}

/// What tells `members` (those a struct declares) from `listed` (those a table
/// names), for a failure to name: empty when they are the same.
inline std::string MembersApart(const std::set<std::string>& members, const std::set<std::string>& listed) {
    std::string apart;
    for (const auto& member : members) {
        if (listed.count(member) == 0) {
            apart += " " + member + " (not listed)";
        }
    }
    for (const auto& name : listed) {
        if (members.count(name) == 0) {
            apart += " " + name + " (no such member)";
        }
    }
    return apart;
}

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_DECLARED_MEMBERS_H
