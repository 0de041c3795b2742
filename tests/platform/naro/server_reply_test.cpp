#include "naro/server_reply.h"

#include "ara/rest/exceptions.h"
#include "ara/rest/ogm/object.h"
#include "naro/server_request.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerReplyTest, FirstAnswerStays) {
    naro::ServerReply reply;
    EXPECT_FALSE(reply.IsSent());
    EXPECT_EQ(reply.GetStatus(), 0);
    reply.SendError("error_code=(0001500) reason=(Resource readonly)", 409);
    reply.SendSuccess("{}");
    reply.SendCreated();
    EXPECT_TRUE(reply.IsSent());
    EXPECT_EQ(reply.GetStatus(), 409);
    EXPECT_EQ(reply.GetBody(), "error_code=(0001500) reason=(Resource readonly)");
}

TEST(ServerReplyTest, CreatedKeepsTheLocationField) {
    naro::ServerReply reply;
    reply.GetHeader().InsertField("Location", "/ChargingManagementExtended/chargingProfiles/x");
    reply.SendCreated();
    EXPECT_EQ(reply.GetStatus(), 201);
    ASSERT_NE(reply.GetHeader().FindField("location"), nullptr);
    EXPECT_EQ(*reply.GetHeader().FindField("location"), "/ChargingManagementExtended/chargingProfiles/x");
}

TEST(ServerRequestTest, BodyIsReadWhenAskedFor) {
    const ara::rest::Header header(ara::rest::RequestMethod::kPost, ara::rest::Uri::Builder("/s/r").ToUri());
    const naro::ServerRequest good(header, R"({"customName":"Home"})");
    EXPECT_EQ(ara::rest::ogm::Get<ara::rest::ogm::String>(*good.GetObject().get(), "customName").GetValue(), "Home");
    const naro::ServerRequest bad(header, "{\"customName\":");
    auto body = bad.GetObject();
    EXPECT_THROW(body.get(), ara::rest::InvalidArgumentException);
}

}  // namespace
