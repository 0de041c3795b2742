/*
 * Tests Uri parsing through Uri::Builder, which Make wraps: each case parses a text and then
 * checks scheme, authority, host, port, path segments and percent-decoded query parameters, or
 * expects InvalidArgumentException for malformed text. ToString(false) gives back the parsed text,
 * while ToString(true) shows query keys and values decoded. A Builder can also start from an
 * existing Uri and swap its path or query while keeping the rest, fragment included. Copies and
 * builders need an allocator, and a null one raises LogicException.
 */
#include "ara/rest/uri.h"

#include "ara/rest/exceptions.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ara::rest::InvalidArgumentException;
using ara::rest::LogicException;
using ara::rest::Uri;

// Parses text with a default builder; any exception from the builder or from ToUri reaches the
// caller unchanged, which the EXPECT_THROW checks rely on.
Uri Make(const std::string& text) {
    return Uri::Builder(text).ToUri();
}

TEST(UriTest, ReadsTheServerBaseUri) {
    // The bracketed IPv6 host comes back without its brackets, and a path of a single slash counts
    // zero segments.
    const Uri uri = Make("http://[::]:80/");
    EXPECT_EQ(uri.ToString(false), "http://[::]:80/");
    EXPECT_EQ(uri.GetScheme(), "http");
    EXPECT_TRUE(uri.HasAuthority());
    EXPECT_EQ(uri.GetHost(), "::");
    EXPECT_EQ(uri.GetPort(), 80);
    EXPECT_EQ(uri.GetPath().ToString(), "/");
    EXPECT_EQ(uri.GetPath().NumSegments(), 0u);
    EXPECT_FALSE(uri.HasQuery());
}

TEST(UriTest, ReadsARequestTarget) {
    const Uri uri = Make("/a/b?x=y");
    EXPECT_FALSE(uri.HasScheme());
    EXPECT_FALSE(uri.HasAuthority());
    EXPECT_EQ(uri.GetPath().GetSegments(), (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(uri.HasQuery());
    EXPECT_TRUE(uri.GetQuery().HasKey("x"));
    EXPECT_EQ(uri.GetQuery().GetValue("x"), "y");
    EXPECT_FALSE(uri.GetQuery().HasKey("y"));
    EXPECT_EQ(uri.ToString(false), "/a/b?x=y");
}

TEST(UriTest, NumSegmentsCountsNonEmptySegments) {
    const struct {
        const char* text;
        std::size_t segments;
    } cases[] = {
        {"", 0},
        {"/", 0},
        {"/ChargingManagementExtended", 1},
        {"/ChargingManagementExtended/chargingProfiles", 2},
        {"/ChargingManagementExtended/chargingProfiles/", 2},
        {"/ChargingManagementExtended//chargingProfiles/0b5c-id", 3},
        {"http://host:8080/s/r/e?x=/a/b/c", 3},
    };
    // Empty segments from doubled or trailing slashes are not counted, so the '//' case gives 3,
    // and slashes inside a query add nothing to the path.
    for (const auto& c : cases) {
        EXPECT_EQ(Make(c.text).GetPath().NumSegments(), c.segments) << c.text;
    }
}

TEST(UriTest, QueryKeysAndValuesArePercentDecodedFirstValueWins) {
    // %24 decodes to '$', so two parameters share the key $expand and the first one, 2, wins. The
    // text splits into six '&' pieces but yields five parameters, because the empty piece between
    // '&&' is no parameter, yet ToString(true) still shows it. '+' stays a plus while %20 becomes
    // a space.
    const Uri uri = Make("/s/r/e?%24expand=2&$expand=3&flag&&empty=&sp=a%20b+c");
    const Uri::Query& query = uri.GetQuery();
    EXPECT_TRUE(query.HasKey("$expand"));
    EXPECT_EQ(query.GetValue("$expand"), "2");
    EXPECT_TRUE(query.HasKey("flag"));
    EXPECT_EQ(query.GetValue("flag"), "");
    EXPECT_EQ(query.GetValue("empty"), "");
    EXPECT_EQ(query.GetValue("sp"), "a b+c");
    EXPECT_EQ(query.GetParameters().size(), 5u);
    EXPECT_THROW(query.GetValue("absent"), InvalidArgumentException);
    EXPECT_EQ(uri.ToString(true), "/s/r/e?$expand=2&$expand=3&flag&&empty=&sp=a b+c");
}

TEST(UriTest, AnEmptyQueryIsAQuery) {
    // A trailing '?' makes a query with no parameters, which is not the same as having no query.
    const Uri uri = Make("/s/r?");
    EXPECT_TRUE(uri.HasQuery());
    EXPECT_TRUE(uri.GetQuery().GetParameters().empty());
}

TEST(UriTest, RefusesMalformedTexts) {
    // Raw spaces, cut or non-hex percent escapes, control bytes, raw non-ASCII bytes, an unclosed
    // IPv6 host, text after the bracket, an out-of-range port and a non-numeric port are each
    // refused.
    const char* const texts[] = {
        "/a b",        "/a%2",          "/a%zz",           "/a\x01",       "/caf\xc3\xa9",
        "http://[::/", "http://[::]x/", "http://h:99999/", "http://h:8a/",
    };
    for (const char* text : texts) {
        EXPECT_THROW(Make(text), InvalidArgumentException) << text;
    }
}

TEST(UriTest, BuilderReplacesPathAndQuery) {
    // '#top' is a fragment that the builder keeps across SetPath and SetQuery; the new path must
    // be absolute and may not carry its own query.
    const Uri base = Make("http://[::1]:8080/old?x=1#top");
    const Uri uri = Uri::Builder(base).SetPath("/ChargingManagementExtended/settings").SetQuery("$expand=1").ToUri();
    EXPECT_EQ(uri.ToString(false), "http://[::1]:8080/ChargingManagementExtended/settings?$expand=1#top");
    EXPECT_EQ(uri.GetHost(), "::1");
    // Passing nullopt removes the query entirely rather than leaving an empty one.
    EXPECT_EQ(Uri::Builder(uri).SetQuery(std::nullopt).ToUri().HasQuery(), false);
    EXPECT_THROW(Uri::Builder(base).SetPath("relative").ToUri(), InvalidArgumentException);
    EXPECT_THROW(Uri::Builder(base).SetPath("/a?b").ToUri(), InvalidArgumentException);
}

TEST(UriTest, CopyKeepsEverythingAndNeedsAnAllocator) {
    const Uri uri = Make("/a/b?x=y");
    const Uri copy(uri, ara::rest::GetDefaultAllocator());
    EXPECT_EQ(copy, uri);
    EXPECT_EQ(copy.GetQuery().GetValue("x"), "y");
    EXPECT_THROW(Uri(uri, nullptr), LogicException);
    EXPECT_THROW(Uri::Builder("/a", nullptr), LogicException);
}

}  // namespace
