/*
 * Converts SampleElement into records and back for the serialization framework. Writing: the
 * generic ToStream checks the spec name, then the typed one counts the set properties, writes the
 * record head and, for each set property, a one-byte id followed by its value. Reading: FromStream
 * consumes and checks the tag byte, then gives ExtractRecord a callback that decodes each id's
 * value into the element through its setters, resolving peer ids against known. The stored version
 * is only reported through Version.
 */
#ifndef ZUL_TEST_SUPPORT_SAMPLE_SCHEMA_H
#define ZUL_TEST_SUPPORT_SAMPLE_SCHEMA_H

// Record codec of SampleElement (typeTag 1, spec name "samples"), written by
// the same rules as the models' schemas: a pair for each property set, in
// ascending propertyId; references as ids, resolved against earlier records.

#include "BasicFunctions/model/schema.h"
#include "support/sample_element.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

class SampleSchema : public basic_functions::model::serialize::Schema {
public:
    using Element = basic_functions::model::Element;
    using InputStream = basic_functions::model::serialize::InputStream;
    using OutputStream = basic_functions::model::serialize::OutputStream;
    using KnownElements = basic_functions::model::serialize::KnownElements;
    using Property = SampleElement::Property;

    // Written by the record head and required by FromStream; any other leading byte makes
    // FromStream return {nullptr, false}.
    static constexpr unsigned char kSampleTag = 1;

    // Only Version() returns this; the encoding does not depend on it.
    explicit SampleSchema(unsigned char version = 1) : m_version(version) {}

    unsigned char Version() const override { return m_version; }

    bool ToStream(const std::shared_ptr<const Element>& element, OutputStream& out) const override {
        // A null element or another spec name returns false without writing; the
        // static_pointer_cast below relies on this check.
        if (!element || element->GetSpecName() != "samples") {
            return false;
        }
        return ToStream(std::static_pointer_cast<const SampleElement>(element), out);
    }

    bool ToStream(const std::shared_ptr<const SampleElement>& element, OutputStream& out) const {
        // Starts at 1, so three set properties give 4; the total is at most 10 and fits a byte.
        unsigned char count = 1;
        for (std::uint64_t p = 1; p <= 9; ++p) {
            if (element->IsPropertySet(static_cast<Property>(p))) {
                ++count;
            }
        }
        // A failure here stops before any property is written.
        if (!AppendRecordHead(kSampleTag, count, element->GetID(), out)) {
            return false;
        }
        for (std::uint64_t p = 1; p <= 9; ++p) {
            const auto property = static_cast<Property>(p);
            // Pairs go out in ascending id; a false from either Append stops the record, and
            // whatever was already written stays in out.
            if (element->IsPropertySet(property) &&
                !(Append(static_cast<unsigned char>(p), out) && AppendValue(*element, property, out))) {
                return false;
            }
        }
        return true;
    }

    std::pair<std::shared_ptr<Element>, bool> FromStream(InputStream& in, const KnownElements& known) const override {
        // The tag byte is consumed here, so ExtractRecord starts right after it.
        const auto tag = ExtractByte(in);
        if (!tag.second || tag.first != kSampleTag) {
            return {nullptr, false};
        }
        return ExtractRecord<SampleElement>(
            in, [this, &known](SampleElement& element, unsigned char id, InputStream& stream) {
                return ExtractValue(element, id, stream, known);
            });
    }

private:
    bool AppendValue(const SampleElement& element, Property property, OutputStream& out) const {
        switch (property) {
            case Property::Count:
                return Append(element.GetCount(), out);
            case Property::Flag:
                return Append(element.IsFlag(), out);
            case Property::Level:
                return Append(static_cast<unsigned char>(element.GetLevel()), out);
            case Property::Name:
                return Append(element.GetName(), out);
            case Property::Peer:
                // A null peer is written as an empty id.
                return Append(element.GetPeer() ? element.GetPeer()->GetID() : std::string(), out);
            case Property::Peers: {
                std::vector<std::string> ids;
                for (const auto& peer : element.GetPeers()) {
                    // Peers are dereferenced without a null check; AddPeer refuses null, so peers
                    // added through it are never null.
                    ids.push_back(peer->GetID());
                }
                return Append(ids, out);
            }
            case Property::Ratio:
                return Append(element.GetRatio(), out);
            case Property::Tags:
                return Append(element.GetTags(), out);
            case Property::Values:
                return Append(element.GetValues(), out);
        }
        return false;
    }

    bool ExtractValue(SampleElement& element, unsigned char id, InputStream& in, const KnownElements& known) const {
        switch (static_cast<Property>(id)) {
            case Property::Count:
                // A setter's refusal, e.g. a count of 5000 above kMaxCount, leaves Count unset but
                // the record still reads.
                return Apply(ExtractInt64(in), [&](long v) { element.SetCount(v); });
            case Property::Flag:
                return Apply(ExtractBool(in), [&](bool v) { element.SetFlag(v); });
            case Property::Level:
                return Apply(ExtractByte(in), [&](unsigned char v) { element.SetLevel(SampleElement::Level{v}); });
            case Property::Name:
                return Apply(ExtractString(in), [&](const std::string& v) { element.SetName(v); });
            case Property::Peer: {
                const auto peer_id = ExtractString(in);
                std::shared_ptr<SampleElement> peer;
                // Unlike the Apply cases, an id that cannot be resolved fails the whole record.
                if (!peer_id.second || !Resolve(peer_id.first, known, peer)) {
                    return false;
                }
                element.SetPeer(peer);
                return true;
            }
            case Property::Peers: {
                const auto ids = ExtractStringArray(in);
                if (!ids.second) {
                    return false;
                }
                for (const std::string& peer_id : ids.first) {
                    std::shared_ptr<SampleElement> peer;
                    // An empty id in the array fails the record; peers added before the failing id
                    // stay on the element.
                    if (peer_id.empty() || !Resolve(peer_id, known, peer)) {
                        return false;
                    }
                    element.AddPeer(peer);
                }
                return true;
            }
            case Property::Ratio:
                return Apply(ExtractDouble(in), [&](double v) { element.SetRatio(v); });
            case Property::Tags:
                return Apply(ExtractStringArray(in), [&](const std::vector<std::string>& v) { element.SetTags(v); });
            case Property::Values:
                return Apply(ExtractIntegerArray(in), [&](const std::vector<long>& v) { element.SetValues(v); });
        }
        return false;  // no property of this type, 0 included
    }

    // A setter's refusal does not fail the record; a failed extraction does.
    template <typename Value, typename Set>
    static bool Apply(const std::pair<Value, bool>& value, Set set) {
        if (value.second) {
            set(value.first);
        }
        return value.second;
    }

    unsigned char m_version;
};

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_SAMPLE_SCHEMA_H
