/*
 * Tests JSONSerializer. Deserialize reads exactly one JSON object into ogm nodes, and Serialize
 * writes any node back in compact form. RoundTrip chains the two so that each case compares an
 * input text with the output. Refusals are InvalidArgumentException. A refusal for a limit is a
 * LimitException that names the Limit reached, and a name given twice in one object is a
 * DuplicateNameException.
 */
#include "ara/rest/serialize/json_serializer.h"

#include "ara/rest/exceptions.h"
#include "ara/rest/ogm/array.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using ara::rest::InvalidArgumentException;
using ara::rest::LogicException;
using ara::rest::MakePointer;
using ara::rest::Pointer;
using ara::rest::serialize::JSONSerializer;
using ara::rest::serialize::LimitException;
using Limit = LimitException::Limit;
using namespace ara::rest::ogm;

std::string RoundTrip(const std::string& text) {
    const JSONSerializer json;
    return json.Serialize(*json.Deserialize(text));
}

// The object is level 1 and depth - 1 arrays follow, so Nested(32) has 32 levels. depth must be at
// least 1, or depth - 1 wraps.
std::string Nested(std::size_t depth) {
    return "{\"a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

TEST(JSONSerializerTest, KeepsOrderAndWritesCompactly) {
    // Fields are written in the order read, and whitespace is dropped. Reals keep a ".0" or an
    // exponent so they read back as reals, -0 is written as 0, "\/" becomes "/", and control
    // characters stay escaped.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({"b":1,"a":2,"c":"x"})", R"({"b":1,"a":2,"c":"x"})"},
        // One name in different objects, and names that differ in case.
        {R"({"a":{"a":1},"b":[{"a":2},{"a":3}],"A":4})", R"({"a":{"a":1},"b":[{"a":2},{"a":3}],"A":4})"},
        {" {\n \"a\" : [ 1 , 2.5 , true , false , null , \"s\" ] ,\t\"o\" : { } , \"e\" : [ ] } \n",
         R"({"a":[1,2.5,true,false,null,"s"],"o":{},"e":[]})"},
        {R"({"r":1.0,"e":1e2,"n":-0,"f":0.1,"big":1.5e300})", R"({"r":1.0,"e":100.0,"n":0,"f":0.1,"big":1.5e+300})"},
        {R"({"max":9223372036854775807,"min":-9223372036854775808})",
         R"({"max":9223372036854775807,"min":-9223372036854775808})"},
        {R"({"esc":"q\"b\\s\/n\n\u0001","u":"\u00e9\ud83d\ude00"})",
         "{\"esc\":\"q\\\"b\\\\s/n\\n\\u0001\",\"u\":\"\xc3\xa9\xf0\x9f\x98\x80\"}"},
        // Around the printable ASCII written as it stands.
        {R"({" ~":"\u001f \u007f","\"":"a\\","\u0080":"~\t"})",
         "{\" ~\":\"\\u001f \x7f\",\"\\\"\":\"a\\\\\",\"\xc2\x80\":\"~\\t\"}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundTrip(c.in), c.out) << c.in;
    }
}

TEST(JSONSerializerTest, NumbersKeepTheirType) {
    // A number written with a decimal point stays Real even when it is whole, and Get<Int> on it
    // throws.
    const Pointer<Object> object = JSONSerializer().Deserialize(R"({"i":3,"r":3.0,"u":18,"x":-2})");
    EXPECT_EQ(Get<Int>(*object, "i").GetValue(), 3);
    EXPECT_EQ(Get<Real>(*object, "r").GetValue(), 3.0);
    EXPECT_THROW(Get<Int>(*object, "r"), ara::rest::DataModelException);
    EXPECT_EQ(Get<Int>(*object, "u").GetValue(), 18);
    EXPECT_EQ(Get<Int>(*object, "x").GetValue(), -2);
}

TEST(JSONSerializerTest, DepthUpTo32IsRead) {
    // 32 levels is the deepest that is accepted.
    EXPECT_EQ(RoundTrip(Nested(32)), Nested(32));
}

// A refusal for a limit says which, so that a client can be told.
TEST(JSONSerializerTest, RefusesWhatIsNotOneObjectAndNamesALimitReached) {
    // none marks a refusal that is not due to a limit. Such refusals include a top-level value
    // that is no object, trailing content, leading zeros, malformed UTF-8, lone surrogate escapes
    // and a raw tab or NUL inside a string. Integers beyond the signed 64-bit range and reals that
    // overflow are kNumber, and unclosed brackets count as depth.
    const std::optional<Limit> none;
    const struct {
        std::string text;
        std::optional<Limit> limit;
    } cases[] = {
        {"", none},
        {"   ", none},
        {"[]", none},
        {"5", none},
        {"\"s\"", none},
        {"null", none},
        {"{", none},
        {"{\"a\":", none},
        {"{\"a\":[1,2}", none},
        {"{\"a\":1,}", none},
        {"{} x", none},
        {"{}{}", none},
        {"{\"a\":1} 2", none},
        {"{a:1}", none},
        {"{\"a\":'x'}", none},
        {"{\"a\":NaN}", none},
        {"{\"a\":01}", none},
        {Nested(33), Limit::kDepth},
        {"{\"a\":" + std::string(100000, '['), Limit::kDepth},
        {"{\"a\":9223372036854775808}", Limit::kNumber},
        {"{\"a\":-9223372036854775809}", Limit::kNumber},
        {"{\"a\":18446744073709551616}", Limit::kNumber},
        {"{\"a\":123456789012345678901234567890}", Limit::kNumber},
        {"{\"a\":1e400}", Limit::kNumber},
        {"{\"a\":-1e400}", Limit::kNumber},
        {"{\"a\":\"\xff\"}", none},
        {"{\"a\":\"\xc3\"}", none},
        {"{\"\xed\xa0\x80\":1}", none},
        {"{\"a\":\"\\ud800\"}", none},
        {"{\"a\":\"tab\there\"}", none},
        {std::string("{\"a\":\"\0\"}", 8), none},
    };
    for (const auto& c : cases) {
        // limit stays empty for an InvalidArgumentException that is no LimitException. Comparing
        // it with the case's optional therefore checks both the kind of refusal and which limit
        // was reached.
        std::optional<Limit> limit;
        try {
            JSONSerializer().Deserialize(c.text);
            ADD_FAILURE() << "taken: " << c.text.substr(0, 40);
        } catch (const LimitException& error) {
            limit = error.GetLimit();
        } catch (const InvalidArgumentException&) {
        }
        EXPECT_EQ(limit, c.limit) << c.text.substr(0, 40);
    }
}

// Readers differ on which value of a name given twice counts (the first, or,
// as most do, the last): no value is taken, at any depth, also when the two
// are written differently but read as one name.
TEST(JSONSerializerTest, RefusesAnObjectThatNamesAFieldTwice) {
    const char* const cases[] = {
        R"({"a":1,"a":1})",
        R"({"resetToFactoryData":"origin","resetToFactoryData":"notOrigin"})",
        R"({"a":1,"b":2,"a":{}})",
        R"({"o":{"x":[],"y":0,"x":null}})",
        R"({"l":[1,{"k":"v","k":"w"}]})",
        R"({"a":1,"\u0061":2})",
        R"({"":1,"":2})",
    };
    // Only DuplicateNameException passes. Any other refusal fails the case, so a duplicate name
    // must not be rejected for a different reason first.
    for (const char* text : cases) {
        try {
            JSONSerializer().Deserialize(text);
            ADD_FAILURE() << "taken: " << text;
        } catch (const ara::rest::serialize::DuplicateNameException& error) {
            EXPECT_NE(std::string(error.what()).find("names a field twice"), std::string::npos) << error.what();
        } catch (const InvalidArgumentException& error) {
            ADD_FAILURE() << text << " refused for another reason: " << error.what();
        }
    }
}

TEST(JSONSerializerTest, RefusalSaysWhy) {
    try {
        JSONSerializer().Deserialize(Nested(33));
        FAIL() << "no exception";
    } catch (const InvalidArgumentException& error) {
        // The message names the depth bound.
        EXPECT_NE(std::string(error.what()).find("deeper than 32"), std::string::npos) << error.what();
    }
}

TEST(JSONSerializerTest, InvalidUtf8IsReplacedOnOutput) {
    Object object;
    // Serialize does not refuse malformed UTF-8 in a name or a string. It writes a replacement
    // sequence for each bad byte and keeps the valid bytes after it.
    object.AddField("k\xff", MakePointer<String>(ara::rest::GetDefaultAllocator(), "a\xc3(b\xff"));
    EXPECT_EQ(JSONSerializer().Serialize(object), "{\"k\xef\xbf\xbd\":\"a\xef\xbf\xbd(b\xef\xbf\xbd\"}");
}

TEST(JSONSerializerTest, SerializesAnyValueAndNonFiniteRealsAsNull) {
    const JSONSerializer json;
    // An infinite Real is written as null, and a lone value of any kind can be serialized, not
    // only an object.
    EXPECT_EQ(json.Serialize(Real(1.0 / 0.0)), "null");
    EXPECT_EQ(json.Serialize(String("x")), "\"x\"");
    Array array;
    array.Append(MakePointer<Int>(ara::rest::GetDefaultAllocator(), -5));
    EXPECT_EQ(json.Serialize(array), "[-5]");
}

TEST(JSONSerializerTest, NeedsAnAllocator) {
    // Deserialize with a null allocator throws LogicException, as MakePointer does.
    EXPECT_THROW(JSONSerializer(nullptr).Deserialize("{}"), LogicException);
}

}  // namespace
