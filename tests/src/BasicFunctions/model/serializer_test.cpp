/*
 * Checks Serializer, which files one Schema per version byte and turns a list of elements into
 * text and back. A text holds the version byte of the default schema, which is the highest
 * registered version, then each element's record as written by that schema's ToStream. It ends
 * with a 16-digit lowercase trailer of MurmurHash64A over everything before it. DeSerialize first
 * checks trailer and version, then reads records in order, resolving references only to earlier
 * records or to caller-supplied KnownElements. An unreadable record stops reading and returns the
 * elements before it with failure, while a damaged text yields nothing.
 */
#include "BasicFunctions/model/serializer.h"

#include "BasicFunctions/model/murmur_hash.h"
#include "support/sample_schema.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using basic_functions::model::Element;
using basic_functions::model::serialize::FormatHashTrailer;
using basic_functions::model::serialize::InputStream;
using basic_functions::model::serialize::KnownElements;
using basic_functions::model::serialize::kRecordHashSeed;
using basic_functions::model::serialize::MurmurHash64A;
using basic_functions::model::serialize::OutputStream;
using basic_functions::model::serialize::Schema;
using basic_functions::model::serialize::Serializer;
using test_support::SampleElement;
using test_support::SampleSchema;

// Appends the trailer the serializer checks, so hand-made bodies get past the integrity check and
// reach the record reader.
std::string Sealed(const std::string& body) {
    return body + FormatHashTrailer(MurmurHash64A(body.data(), body.size(), kRecordHashSeed));
}

// The shape of the charging model's reset element: typeTag 5, one byte property 1.
class MarkerElement : public Element {
public:
    // Runs init on the newly built element; this constructor discards the bool that init returns.
    MarkerElement(const std::string& id, const std::function<bool(MarkerElement&)>& init) : Element(id) { init(*this); }
    explicit MarkerElement(const std::string& id) : Element(id) {}
    const std::string& GetSpecName() const override {
        static const std::string name = "resetToFactoryData";
        return name;
    }
    unsigned char value = 0;
};

// A minimal version 1 schema for MarkerElement, just enough to produce the worked example byte for
// byte.
class MarkerSchema : public Schema {
public:
    unsigned char Version() const override { return 1; }
    // The head gets typeTag 5, count 2 and the id, followed by one pair: property id 1 and the
    // value byte. The count covers the id plus that pair, just as count 1 means an id alone in the
    // hand-written records below. The chained && stops at the first failed step.
    bool ToStream(const std::shared_ptr<const Element>& element, OutputStream& out) const override {
        const auto marker = std::dynamic_pointer_cast<const MarkerElement>(element);
        return marker && AppendRecordHead(5, 2, marker->GetID(), out) && Append(static_cast<unsigned char>(1), out) &&
               Append(marker->value, out);
    }
    // Reads the typeTag itself and rejects any tag but 5. The property reader then accepts only
    // property id 1 with a readable byte.
    std::pair<std::shared_ptr<Element>, bool> FromStream(InputStream& in, const KnownElements&) const override {
        const auto tag = ExtractByte(in);
        if (!tag.second || tag.first != 5) {
            return {nullptr, false};
        }
        // The value is stored even when its read fails; the returned false is what reports the
        // failure.
        return ExtractRecord<MarkerElement>(in, [this](MarkerElement& element, unsigned char id, InputStream& stream) {
            const auto value = ExtractByte(stream);
            element.value = value.first;
            return id == 1 && value.second;
        });
    }
};

// Layout: version 1, tag 5, count 2, id marker 0, length 2, "ab", property 1 with value 1, then
// the trailer. The body is the same one hashed in the murmur hash tests.
const std::string kWorkedExample =
    "\x01\x05\x02\x00\x00\x02"
    "ab\x01\x01"
    "5c2df30905b6be2e"s;

class SerializerTest : public ::testing::Test {
protected:
    // Each test's serializer knows only version 1 of SampleSchema.
    SerializerTest() { serializer.RegisterSchema(std::make_unique<SampleSchema>(1)); }

    static std::shared_ptr<SampleElement> Sample(const std::string& id) { return std::make_shared<SampleElement>(id); }

    std::vector<std::string> Ids(const std::vector<std::shared_ptr<Element>>& elements) {
        std::vector<std::string> ids;
        for (const auto& element : elements) {
            ids.push_back(element->GetID());
        }
        return ids;
    }

    Serializer serializer;
};

TEST_F(SerializerTest, SchemasAreFiledByVersion) {
    Serializer registry;
    EXPECT_EQ(registry.DefaultSchema(), nullptr);
    auto first = std::make_unique<SampleSchema>(2);
    Schema* const kept = first.get();
    EXPECT_TRUE(registry.RegisterSchema(std::move(first)));
    // A second schema for a version already filed is refused, and the first one is kept.
    EXPECT_FALSE(registry.RegisterSchema(std::make_unique<SampleSchema>(2)));
    EXPECT_FALSE(registry.RegisterSchema(nullptr));
    EXPECT_EQ(registry.SchemaForVersion(2), kept) << "the first stays";
    EXPECT_TRUE(registry.RegisterSchema(std::make_unique<SampleSchema>(7)));
    EXPECT_TRUE(registry.RegisterSchema(std::make_unique<SampleSchema>(1)));
    // The default is the highest version, 7, whatever the registration order.
    EXPECT_EQ(registry.DefaultSchema()->Version(), 7);
    EXPECT_EQ(registry.SchemaForVersion(3), nullptr);
    // Reset drops every schema.
    registry.Reset();
    EXPECT_EQ(registry.DefaultSchema(), nullptr);
}

TEST_F(SerializerTest, WorkedExampleBitForBit) {
    Serializer markers;
    markers.RegisterSchema(std::make_unique<MarkerSchema>());
    auto marker = std::make_shared<MarkerElement>("ab");
    marker->value = 1;
    // A marker with value 1 must produce exactly the worked example's bytes.
    const auto written = markers.Serialize({marker});
    EXPECT_TRUE(written.second);
    EXPECT_EQ(written.first, kWorkedExample);

    const auto read = markers.DeSerialize(kWorkedExample);
    ASSERT_TRUE(read.second);
    ASSERT_EQ(read.first.size(), 1u);
    EXPECT_EQ(read.first[0]->GetID(), "ab");
    EXPECT_EQ(std::static_pointer_cast<MarkerElement>(read.first[0])->value, 1);
}

TEST_F(SerializerTest, EmptyListAndMissingSchema) {
    const auto empty = serializer.Serialize({});
    EXPECT_TRUE(empty.second);
    // An empty list still writes and seals the version byte; the trailer equals the murmur hash
    // tests' result for the single byte 01.
    EXPECT_EQ(empty.first,
              "\x01"
              "3c27d9f591d20e49");
    const auto read = serializer.DeSerialize(empty.first);
    // A text with no record after the version byte is refused, so an empty list does not read back
    // as success.
    EXPECT_FALSE(read.second) << "nothing after the version byte";
    EXPECT_TRUE(read.first.empty());

    // With no schema, the body stays empty, but the empty body's trailer is still appended and the
    // call reports failure.
    const auto none = Serializer().Serialize({Sample("a")});
    EXPECT_FALSE(none.second);
    EXPECT_EQ(none.first, "553e93901e462a6e");
}

TEST_F(SerializerTest, DamagedTextsAreRefusedWithNothing) {
    Serializer markers;
    markers.RegisterSchema(std::make_unique<MarkerSchema>());
    std::string upper = kWorkedExample;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string changed = kWorkedExample;
    // Index 7 is the "b" of the id, so the body no longer matches its trailer.
    changed[7] = 'c';
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"15 bytes", "553e93901e462a6"},
        {"exactly 16 bytes: the empty body's own trailer", "553e93901e462a6e"},
        {"upper-case trailer", upper},
        {"body byte changed", changed},
        {"trailer cut", kWorkedExample.substr(0, kWorkedExample.size() - 1)},
        {"unknown version", Sealed("\x02\x05\x02\x00\x00\x02"
                                   "ab\x01\x01"s)},
        {"version byte alone", Sealed("\x01")},
    };
    // Every case must fail with an empty list. That includes the sealed texts whose trailer does
    // match, so version and content are still checked after the trailer.
    for (const auto& c : cases) {
        const auto read = markers.DeSerialize(c.text);
        EXPECT_FALSE(read.second) << c.what;
        EXPECT_TRUE(read.first.empty()) << c.what;
    }
}

TEST_F(SerializerTest, EveryEncodingRoundTrips) {
    // peer comes first, so full's references to it point at an earlier record.
    auto peer = Sample("peer");
    auto full = Sample("full");
    full->SetCount(3000);
    full->SetFlag(true);
    full->SetLevel(SampleElement::Level::High);
    // The NUL and ff bytes check that the length-prefixed name keeps arbitrary bytes.
    full->SetName(std::string("n\0\xff", 3));
    full->SetPeer(peer);
    // The same peer is added twice, so a reference list may repeat an id.
    full->AddPeer(peer);
    full->AddPeer(peer);
    full->SetRatio(-0.125);
    full->SetTags({"", "tag"});
    full->SetValues({-1, 0, 1});
    auto bare = Sample("bare");

    // The three elements cover every property set (full), no properties (bare) and a reference
    // target (peer).
    const auto written = serializer.Serialize({peer, full, bare});
    ASSERT_TRUE(written.second);
    const auto read = serializer.DeSerialize(written.first);
    ASSERT_TRUE(read.second);
    ASSERT_EQ(Ids(read.first), (std::vector<std::string>{"peer", "full", "bare"}));
    const auto copy = std::static_pointer_cast<SampleElement>(read.first[1]);
    EXPECT_TRUE(*copy == *full);
    // References are rebuilt to the object decoded from the earlier record, not to the original
    // peer.
    EXPECT_EQ(copy->GetPeer(), read.first[0]) << "resolved to the record read";
    EXPECT_TRUE(*std::static_pointer_cast<SampleElement>(read.first[2]) == *bare);
}

// Records of SampleElement written by hand: tag 1, count, marker 0, id, pairs.
TEST_F(SerializerTest, UnreadableRecordStopsWithTheElementsBeforeIt) {
    // Tag 1, count 1 for the id alone, marker 0, length 1, "g".
    const std::string good = "\x01\x01\x00\x00\x01g"s;  // id g, nothing else
    const struct {
        const char* what;
        std::string record;
    } cases[] = {
        {"typeTag 0", "\x00\x01\x00\x00\x01x"s},
        {"typeTag 2", "\x02\x01\x00\x00\x01x"s},
        {"no propertyCount", "\x01"s},
        {"no id marker", "\x01\x01"s},
        {"id marker 1", "\x01\x01\x01\x00\x01x"s},
        {"id cut", "\x01\x01\x00\x00\x05x"s},
        {"pair missing", "\x01\x02\x00\x00\x01x"s},
        {"propertyId 0", "\x01\x02\x00\x00\x01x\x00\x01"s},
        {"propertyId 10", "\x01\x02\x00\x00\x01x\x0a\x01"s},
        {"value cut", "\x01\x02\x00\x00\x01x\x01\x00\x00"s},
        {"unknown reference", "\x01\x02\x00\x00\x01x\x05\x00\x01z"s},
        {"unknown reference in list", "\x01\x02\x00\x00\x01x\x06\x02\x00\x01g\x00\x01z"s},
    };
    // Each damaged record follows the good one. Reading stops there, reports failure and still
    // returns g. Property ids 0 and 10 are refused. Properties 5 and 6 hold a reference and a
    // reference list naming z, an id never read.
    for (const auto& c : cases) {
        const auto read = serializer.DeSerialize(Sealed("\x01" + good + c.record));
        EXPECT_FALSE(read.second) << c.what;
        EXPECT_EQ(Ids(read.first), std::vector<std::string>{"g"}) << c.what;
    }
}

TEST_F(SerializerTest, RefusedValueLeavesThePropertyUnsetAndReadingGoesOn) {
    // Count 3 covers the id, property 1 with eight bytes holding 5000 (0x1388) and property 2 with
    // byte 1. The 5000 is refused, so Count stays unset, but the flag after it is still read and
    // the record succeeds.
    const std::string record = "\x01\x03\x00\x00\x01x\x01\x00\x00\x00\x00\x00\x00\x13\x88\x02\x01"s;  // count 5000
    const auto read = serializer.DeSerialize(Sealed("\x01" + record));
    ASSERT_TRUE(read.second);
    const auto element = std::static_pointer_cast<SampleElement>(read.first.at(0));
    EXPECT_FALSE(element->IsPropertySet(SampleElement::Property::Count));
    EXPECT_TRUE(element->IsFlag());
}

TEST_F(SerializerTest, ReferencesResolveOnlyToEarlierRecordsAndTheLatestOfAnId) {
    auto first = Sample("dup");
    first->SetName("first");
    auto second = Sample("dup");
    second->SetName("second");
    auto referrer = Sample("r");
    referrer->SetPeer(second);
    // Two records share the id "dup", and the reference in "r" resolves to the later of the two.
    const auto read = serializer.DeSerialize(serializer.Serialize({first, second, referrer}).first);
    ASSERT_TRUE(read.second);
    ASSERT_EQ(read.first.size(), 3u);
    EXPECT_EQ(std::static_pointer_cast<SampleElement>(read.first[2])->GetPeer(), read.first[1]);

    // The referrer comes before its target, so its reference cannot resolve, and since it is the
    // first record nothing is returned.
    const auto forward = serializer.DeSerialize(serializer.Serialize({referrer, second}).first);
    EXPECT_FALSE(forward.second) << "a reference to a later record";
    EXPECT_TRUE(forward.first.empty());
}

TEST_F(SerializerTest, KnownElementsResolveWithoutBeingChanged) {
    auto outside = Sample("outside");
    auto referrer = Sample("r");
    referrer->SetPeer(outside);
    const std::string text = serializer.Serialize({referrer}).first;
    // Without known elements, "outside" is unresolvable, so reading fails.
    EXPECT_FALSE(serializer.DeSerialize(text).second);

    const KnownElements known{{"outside", outside}};
    const auto read = serializer.DeSerialize(text, &known);
    ASSERT_TRUE(read.second);
    EXPECT_EQ(std::static_pointer_cast<SampleElement>(read.first[0])->GetPeer(), outside);
    // The known map is only read; decoded records are not added to it.
    EXPECT_EQ(known.size(), 1u);
}

TEST_F(SerializerTest, ReferenceToAnElementOfAnotherTypeFails) {
    auto marker = std::make_shared<MarkerElement>("m");
    const KnownElements known{{"m", marker}};
    // The id m does resolve in known, but to a MarkerElement where a SampleElement is needed, so
    // the record fails.
    const std::string record = "\x01\x02\x00\x00\x01x\x05\x00\x01m"s;
    EXPECT_FALSE(serializer.DeSerialize(Sealed("\x01" + record), &known).second);
}

TEST_F(SerializerTest, PairsBeyondPropertyCountAreReadAsTheNextRecord) {
    // Count 1 ends the first record after its id; its "pair" 01 01 00 00 01 y
    // then reads as a second record.
    const std::string text = Sealed("\x01\x01\x01\x00\x00\x01x\x01\x01\x00\x00\x01y"s);
    const auto read = serializer.DeSerialize(text);
    ASSERT_TRUE(read.second);
    EXPECT_EQ(Ids(read.first), (std::vector<std::string>{"x", "y"}));
    // Count 0 is also accepted, and the id is still read after it.
    const auto zero_count = serializer.DeSerialize(Sealed("\x01\x01\x00\x00\x00\x01z"s));
    EXPECT_TRUE(zero_count.second);
}

TEST_F(SerializerTest, FailedWriteStillEndsWithItsTrailer) {
    auto good = Sample("good");
    auto too_long = Sample("long");
    // A 65536-byte name is over the string limit, so writing stops at this element.
    too_long->SetName(std::string(65536, 'x'));
    const auto written = serializer.Serialize({good, too_long, Sample("never")});
    EXPECT_FALSE(written.second);
    // The last 16 characters are the trailer, and everything before them must be the body it
    // seals.
    const std::string body = written.first.substr(0, written.first.size() - 16);
    EXPECT_EQ(written.first, Sealed(body));
    EXPECT_EQ(body.find("never"), std::string::npos) << "writing stopped at the failing element";

    class Stranger : public Element {
    public:
        Stranger() : Element("s") {}
        const std::string& GetSpecName() const override {
            static const std::string name = "TimeElement";
            return name;
        }
    };
    // An element whose type the registered schema does not write fails, and so does null.
    EXPECT_FALSE(serializer.Serialize({std::make_shared<Stranger>()}).second);
    EXPECT_FALSE(serializer.Serialize({nullptr}).second);
}

}  // namespace
