/*
 * Turns elements into one stored text and back through schemas kept by version byte. Serialize
 * writes the schema's version byte, streams each element and appends a hash trailer over all of
 * it; DeSerialize checks that trailer, picks the schema named by the first byte and reads records
 * to the end.
 */
#include "BasicFunctions/model/serializer.h"

#include "BasicFunctions/model/murmur_hash.h"

#include <string_view>

namespace basic_functions {
namespace model {
namespace serialize {

bool Serializer::RegisterSchema(std::unique_ptr<Schema> schema) {
    if (!schema) {
        return false;
    }
    const unsigned char version = schema->Version();
    // emplace stores nothing on a version already taken; the schema already there stays in place.
    return m_schemas.emplace(version, std::move(schema)).second;
}

Schema* Serializer::SchemaForVersion(unsigned char version) const {
    const auto found = m_schemas.find(version);
    return found == m_schemas.end() ? nullptr : found->second.get();
}

Schema* Serializer::DefaultSchema() const {
    // The map is ordered, so its last entry holds the highest version: with 1 and 3 registered, 3
    // is used.
    return m_schemas.empty() ? nullptr : m_schemas.rbegin()->second.get();
}

void Serializer::Reset() {
    m_schemas.clear();
}

std::pair<std::string, bool> Serializer::Serialize(const Elements& elements, Schema* schema) const {
    if (schema == nullptr) {
        schema = DefaultSchema();
    }
    if (schema == nullptr) {
        return {HashTrailerOf({}), false};
    }
    OutputStream out;
    out.Put(schema->Version());
    bool ok = true;
    for (const std::shared_ptr<const Element>& element : elements) {
        // Stops at the first null or unwritable element; what was written so far still gets the
        // trailer.
        if (!element || !schema->ToStream(element, out)) {
            ok = false;
            break;
        }
    }
    std::string& text = out.Bytes();
    text += HashTrailerOf(text);
    return {std::move(text), ok};
}

std::pair<std::vector<std::shared_ptr<Element>>, bool> Serializer::DeSerialize(const std::string& text,
                                                                               const KnownElements* known) const {
    std::vector<std::shared_ptr<Element>> elements;
    if (text.size() < kTrailerLength) {
        return {std::move(elements), false};
    }
    // A 20-byte text splits into a 4-byte body and the 16-byte trailer.
    const std::string_view body(text.data(), text.size() - kTrailerLength);
    const std::string_view trailer(text.data() + body.size(), kTrailerLength);
    if (HashTrailerOf(body) != trailer) {
        return {std::move(elements), false};
    }
    if (body.empty()) {
        return {std::move(elements), false};
    }
    const Schema* const schema = SchemaForVersion(static_cast<unsigned char>(body[0]));
    // A body of only the version byte holds no record and counts as failed.
    if (schema == nullptr || body.size() == 1) {
        return {std::move(elements), false};
    }

    KnownElements resolved = known != nullptr ? *known : KnownElements();
    InputStream in(body.substr(1));
    while (!in.AtEnd()) {
        const std::size_t start = in.Position();
        auto record = schema->FromStream(in, resolved);
        // A record that yields no element, or consumes nothing, could never
        // end the loop; it counts as unreadable.
        if (!record.second || !record.first || in.Position() == start) {
            return {std::move(elements), false};
        }
        // Later records of the same text are read with this element in view; a repeated id
        // replaces the earlier entry here, yet both elements stay in the list.
        resolved[record.first->GetID()] = record.first;
        elements.push_back(std::move(record.first));
    }
    return {std::move(elements), true};
}

}  // namespace serialize
}  // namespace model
}  // namespace basic_functions
