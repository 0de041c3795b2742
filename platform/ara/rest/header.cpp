/*
 * Fields stay in a vector in insertion order and are found by a linear scan, so when names repeat,
 * the first field inserted answers.
 */
#include "ara/rest/header.h"

#include <algorithm>
#include <cctype>

namespace ara {
namespace rest {
namespace {

bool SameName(std::string_view a, std::string_view b) noexcept {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Each char is cast to unsigned char because tolower of a negative char is
               // undefined; letters fold by the current C locale.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

void Header::InsertField(std::string name, std::string value) {
    m_fields.emplace_back(std::move(name), std::move(value));
}

const std::string* Header::FindField(std::string_view name) const noexcept {
    for (const Field& field : m_fields) {
        if (SameName(field.first, name)) {
            return &field.second;
        }
    }
    return nullptr;
}

}  // namespace rest
}  // namespace ara
