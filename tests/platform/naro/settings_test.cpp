#include "naro/settings.h"

#include "support/docs_table.h"
#include "support/temporary_path.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace {

std::optional<std::uint64_t> Number(unsigned value) {
    return value;
}

std::optional<std::uint64_t> Number(const std::optional<std::uint16_t>& value) {
    return value ? std::optional<std::uint64_t>(*value) : std::nullopt;
}

// The table of the configuration file holds every setting besides the bounds
// with the range its key takes, and the default where the server has one of
// its own: each entry of the list the parser takes them from, and nothing
// besides.
TEST(SettingsTest, TheDocsTableGivesEverySettingWithItsRange) {
    struct Setting {
        std::function<std::optional<std::uint64_t>(const naro::Settings&)> get;  // none: an address
        std::uint64_t low;
        std::uint64_t high;
    };
    const std::map<std::string, Setting> settings{
#define NARO_NUMBER_SETTING(member, lowest, highest) \
    {#member, {[](const naro::Settings& s) { return Number(s.member); }, lowest, highest}},
#define NARO_ADDRESS_SETTING(member) {#member, {nullptr, 0, 0}},
#include "naro/settings_list.h"
#undef NARO_NUMBER_SETTING
#undef NARO_ADDRESS_SETTING
    };
    const auto rows = test_support::DocsTableRows(ZUL_REST_DOC, "## The configuration file");
    EXPECT_EQ(test_support::MissingRows(rows, settings), "") << ZUL_REST_DOC << ", \"## The configuration file\"";
    const auto parsed = [](const std::string& key, const std::string& value) {
        return naro::Settings::Parse("{\"" + key + "\":" + value + "}");
    };
    for (const auto& [key, setting] : settings) {
        const auto row = rows.find(key);
        if (row == rows.end()) {
            continue;  // named above
        }
        const auto& [shown_default, range] = row->second;
        if (!setting.get) {
            EXPECT_EQ(range, naro::Settings::kAddressTakes) << key;
            EXPECT_NO_THROW(parsed(key, "\"::1\"")) << key;
            EXPECT_THROW(parsed(key, "\"localhost\""), std::invalid_argument) << key;
            continue;
        }
        EXPECT_EQ(range, std::to_string(setting.low) + " to " + std::to_string(setting.high)) << key;
        if (const auto own_default = setting.get(naro::Settings{})) {
            EXPECT_EQ(shown_default, std::to_string(*own_default)) << key;
        }
        EXPECT_EQ(setting.get(parsed(key, std::to_string(setting.low))), setting.low) << key;
        EXPECT_EQ(setting.get(parsed(key, std::to_string(setting.high))), setting.high) << key;
        EXPECT_THROW(parsed(key, std::to_string(setting.high + 1)), std::invalid_argument) << key;
        if (setting.low > 0) {
            EXPECT_THROW(parsed(key, std::to_string(setting.low - 1)), std::invalid_argument) << key;
        }
    }
}

TEST(SettingsTest, DefaultsAndFullFile) {
    const auto defaults = naro::Settings::Parse("{}");
    EXPECT_FALSE(defaults.address);
    EXPECT_FALSE(defaults.port);
    EXPECT_EQ(defaults.bounds.header_limit, 8192u);
    EXPECT_EQ(defaults.bounds.body_limit, 65536u);
    EXPECT_EQ(defaults.bounds.max_connections, 512u);
    EXPECT_EQ(defaults.bounds.header_timeout.count(), 5000);
    EXPECT_EQ(defaults.bounds.first_byte_timeout.count(), 1000);

    const auto full = naro::Settings::Parse(
        R"({"address":"127.0.0.1","port":8080,"threads":2,"header_limit":4096,"body_limit":1000,
            "max_connections":10,"header_timeout_ms":100,"first_byte_timeout_ms":50,"body_timeout_ms":200,
            "stop_timeout_ms":300})");
    EXPECT_EQ(*full.address, "127.0.0.1");
    EXPECT_EQ(*full.port, 8080);
    EXPECT_EQ(full.threads, 2u);
    EXPECT_EQ(full.bounds.header_limit, 4096u);
    EXPECT_EQ(full.bounds.body_limit, 1000u);
    EXPECT_EQ(full.bounds.max_connections, 10u);
    EXPECT_EQ(full.bounds.header_timeout.count(), 100);
    EXPECT_EQ(full.bounds.first_byte_timeout.count(), 50);
    EXPECT_EQ(full.bounds.body_timeout.count(), 200);
    EXPECT_EQ(full.bounds.stop_timeout.count(), 300);
}

TEST(SettingsTest, RefusesBadValues) {
    for (const char* text :
         {"[]", "{", R"({"port":65536})", R"({"port":-1})", R"({"port":"8080"})", R"({"threads":0})",
          R"({"threads":"4"})", R"({"address":1})", R"({"address":"localhost"})", R"({"address":"::1%"})",
          R"({"adress":"::1"})", R"({"body_limit":0})", R"({"header_timeout_ms":0})", R"({"header_limit":1.5})",
          R"({"first_byte_timeout_ms":0})"}) {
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
        {"[::1]:8080", true, "::1", 8080},
        {"127.0.0.1:0", true, "127.0.0.1", 0},
        {"[::]:80", true, "::", 80},
        {"::1:8080", false, "", 0},
        {"[::ffff:127.0.0.1]:65535", true, "::ffff:127.0.0.1", 65535},
        {"[::1]", false, "", 0},
        {"[::1]:", false, "", 0},
        {"host:65536", false, "", 0},
        {":80", false, "", 0},
        {"1.2.3.4:8x", false, "", 0},
        {"[::1]:99999", false, "", 0},
        {"[::1]:abc", false, "", 0},
        {"foo", false, "", 0},
        {"foo:80", false, "", 0},
        {"[127.0.0.1]:80", false, "", 0},
        {"::1]:80", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string address;
        std::uint16_t port = 1;
        EXPECT_EQ(naro::Settings::ParseListen(c.text, address, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address, c.address);
            EXPECT_EQ(port, c.port);
            EXPECT_EQ(naro::Settings::FormatListen(address, port), c.text) << "the form it is read in";
        }
    }
}

TEST(SettingsTest, EnvironmentOverridesTheFileAndAnEmptyOneIsUnset) {
    const std::string path = test_support::TemporaryPath("naro_settings_test.json");
    std::ofstream(path) << R"({"address":"0.0.0.0","port":80,"threads":3})";
    ::setenv("NARO_LISTEN", "[::1]:0", 1);
    const auto overridden = naro::Settings::Load(path);
    EXPECT_EQ(*overridden.address, "::1");
    EXPECT_EQ(*overridden.port, 0);
    EXPECT_EQ(overridden.threads, 3u);
    ::setenv("NARO_LISTEN", "", 1);
    EXPECT_EQ(*naro::Settings::Load(path).address, "0.0.0.0");
    ::unsetenv("NARO_LISTEN");
    std::remove(path.c_str());
    EXPECT_FALSE(naro::Settings::Load(path).port) << "no file: the defaults";
}

// Never a fall back to every interface: one line naming the file and the key,
// or the variable, and what it takes.
TEST(SettingsTest, AFileOrVariableThatCannotBeUsedIsRefusedInOneLine) {
    const std::string path = test_support::TemporaryPath("naro_settings_test.json");
    const struct {
        const char* file;
        const char* listen;
        std::string line;
    } cases[] = {
        {R"({"port":"8080"})", nullptr,
         "REST configuration " + path + R"( refused: setting "port" must be a number from 0 to 65535)"},
        {R"({"adress":"::1"})", nullptr, "REST configuration " + path + R"( refused: unknown setting "adress")"},
        {"[8080]", nullptr, "REST configuration " + path + " refused: settings are no JSON object"},
        {"", nullptr,
         "REST configuration " + path +
             " refused: settings are not valid JSON: [json.exception.parse_error.101] parse error at line 1, column "
             "1: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {"{\n  \"port\": 8080,\n}", nullptr,
         "REST configuration " + path +
             " refused: settings are not valid JSON: [json.exception.parse_error.101] parse error at line 3, column "
             "1: syntax error while parsing object key - unexpected '}'; expected string literal"},
        {nullptr, "[::1]:99999",
         "NARO_LISTEN=[::1]:99999 refused: NARO_LISTEN takes [IPv6 address]:port or IPv4 address:port, port 0 to "
         "65535"},
        {nullptr, "foo",
         "NARO_LISTEN=foo refused: NARO_LISTEN takes [IPv6 address]:port or IPv4 address:port, port 0 to 65535"},
    };
    for (const auto& c : cases) {
        std::remove(path.c_str());
        if (c.file != nullptr) {
            std::ofstream(path) << c.file;
        }
        if (c.listen != nullptr) {
            ::setenv("NARO_LISTEN", c.listen, 1);
        }
        try {
            naro::Settings::Load(path);
            ADD_FAILURE() << "taken: " << c.line;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), c.line);
        }
        ::unsetenv("NARO_LISTEN");
    }
}

// NARO_CONFIG_FILE names the file in place of the path the server is given;
// a file it names must exist; a folder or a pipe there is refused as such,
// neither read as an empty text nor waited on, under either name.
TEST(SettingsTest, NaroConfigFileNamesTheFileAndWhatIsThereIsSaid) {
    const std::string path = test_support::TemporaryPath("naro_config_file_test.json");
    const std::string given = "/nonexistent/naro_config.json";
    std::ofstream(path) << R"({"threads":3})";
    ::setenv("NARO_CONFIG_FILE", path.c_str(), 1);
    EXPECT_EQ(naro::Settings::ConfigPath(given), path);
    EXPECT_EQ(naro::Settings::Load(given).threads, 3u);
    ::setenv("NARO_CONFIG_FILE", "", 1);
    EXPECT_EQ(naro::Settings::ConfigPath(given), given) << "empty is unset";
    EXPECT_EQ(naro::Settings::Load(given).threads, 4u);
    std::remove(path.c_str());

    const auto refusal = [](const std::string& config_path) {
        try {
            naro::Settings::Load(config_path);
        } catch (const std::invalid_argument& error) {
            return std::string(error.what());
        }
        return std::string("taken");
    };
    ::setenv("NARO_CONFIG_FILE", path.c_str(), 1);
    EXPECT_EQ(refusal(given), "REST configuration " + path + " (NARO_CONFIG_FILE) refused: does not exist");
    EXPECT_EQ(refusal(path), "taken") << "the server's own path may be missing";
    std::filesystem::create_directory(path);
    EXPECT_EQ(refusal(path), "REST configuration " + path + " refused: is a folder, not a file");
    ::setenv("NARO_CONFIG_FILE", path.c_str(), 1);
    EXPECT_EQ(refusal(given), "REST configuration " + path + " (NARO_CONFIG_FILE) refused: is a folder, not a file");
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(refusal(given), "REST configuration " + path + " (NARO_CONFIG_FILE) refused: is no regular file");
    std::remove(path.c_str());
    ::unsetenv("NARO_CONFIG_FILE");
}

}  // namespace
