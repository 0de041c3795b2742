#include "naro/settings.h"

#include "support/temporary_path.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(SettingsTest, DefaultsAndFullFile) {
    const auto defaults = naro::Settings::Parse("{}");
    EXPECT_FALSE(defaults.address);
    EXPECT_FALSE(defaults.port);
    EXPECT_EQ(defaults.header_limit, 8192u);
    EXPECT_EQ(defaults.body_limit, 65536u);
    EXPECT_EQ(defaults.max_connections, 512u);
    EXPECT_EQ(defaults.header_timeout.count(), 5000);
    EXPECT_EQ(defaults.first_byte_timeout.count(), 1000);

    const auto full = naro::Settings::Parse(
        R"({"address":"127.0.0.1","port":8080,"threads":2,"header_limit":4096,"body_limit":1000,
            "max_connections":10,"header_timeout_ms":100,"first_byte_timeout_ms":50,"body_timeout_ms":200,
            "stop_timeout_ms":300})");
    EXPECT_EQ(*full.address, "127.0.0.1");
    EXPECT_EQ(*full.port, 8080);
    EXPECT_EQ(full.threads, 2u);
    EXPECT_EQ(full.header_limit, 4096u);
    EXPECT_EQ(full.body_limit, 1000u);
    EXPECT_EQ(full.max_connections, 10u);
    EXPECT_EQ(full.header_timeout.count(), 100);
    EXPECT_EQ(full.first_byte_timeout.count(), 50);
    EXPECT_EQ(full.body_timeout.count(), 200);
    EXPECT_EQ(full.stop_timeout.count(), 300);
}

TEST(SettingsTest, RefusesBadValues) {
    for (const char* text : {"[]", "{", R"({"port":65536})", R"({"port":-1})", R"({"threads":0})", R"({"threads":"4"})",
                             R"({"address":1})", R"({"body_limit":0})", R"({"header_timeout_ms":0})",
                             R"({"header_limit":1.5})", R"({"first_byte_timeout_ms":0})"}) {
        EXPECT_THROW(naro::Settings::Parse(text), std::invalid_argument) << text;
    }
}

TEST(SettingsTest, ListenAddressForms) {
    const struct {
        const char* text;
        bool ok;
        const char* address;
        std::uint16_t port;
    } cases[] = {
        {"[::1]:8080", true, "::1", 8080}, {"127.0.0.1:0", true, "127.0.0.1", 0},
        {"[::]:80", true, "::", 80},       {"::1:8080", false, "", 0},
        {"[::1]", false, "", 0},           {"[::1]:", false, "", 0},
        {"host:65536", false, "", 0},      {":80", false, "", 0},
        {"1.2.3.4:8x", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string address;
        std::uint16_t port = 1;
        EXPECT_EQ(naro::Settings::ParseListen(c.text, address, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address, c.address);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(SettingsTest, EnvironmentOverridesTheFileAndABadFileIsLeftOut) {
    const std::string path = test_support::TemporaryPath("naro_settings_test.json");
    std::ofstream(path) << R"({"address":"0.0.0.0","port":80,"threads":3})";
    ::setenv("NARO_LISTEN", "[::1]:0", 1);
    const auto overridden = naro::Settings::Load(path);
    EXPECT_EQ(*overridden.address, "::1");
    EXPECT_EQ(*overridden.port, 0);
    EXPECT_EQ(overridden.threads, 3u);
    ::unsetenv("NARO_LISTEN");

    std::ofstream(path) << R"({"threads":0})";
    const auto bad = naro::Settings::Load(path);
    EXPECT_EQ(bad.threads, 4u);
    EXPECT_FALSE(bad.address);
    std::remove(path.c_str());
    EXPECT_FALSE(naro::Settings::Load(path).port);
}

}  // namespace
