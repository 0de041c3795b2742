/*
 * Builds Settings from a JSON configuration file and the NARO_CONFIG_FILE and NARO_LISTEN
 * environment variables. Parse first checks every key against kKeys, then reads each number or
 * address setting and each settable bound through the two macro lists, with range checks that
 * throw std::invalid_argument naming the key. Load chooses the file, prefixes any refusal with its
 * path, and applies NARO_LISTEN last. ParseListen and FormatListen convert between "host:port"
 * text and its parts.
 */
#include "naro/settings.h"

#include "posix/setting.h"

#include <algorithm>
#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace naro {

namespace {

constexpr const char* kListenVariable = "NARO_LISTEN";
constexpr const char* kConfigFileVariable = "NARO_CONFIG_FILE";
// The keys of the file: each setting's and each settable bound's.
constexpr const char* kKeys[] = {
#define NARO_NUMBER_SETTING(member, lowest, highest) #member,
#define NARO_ADDRESS_SETTING(member) #member,
#include "naro/settings_list.h"
#undef NARO_NUMBER_SETTING
#undef NARO_ADDRESS_SETTING
#define NARO_BOUND(unit, type, member, value, key, lowest, highest) key,
#define NARO_FIXED_BOUND(unit, type, member, value)
#include "naro/bounds_list.h"
#undef NARO_BOUND
#undef NARO_FIXED_BOUND
};

// Accepts only non-negative integers from low to high, and an absent key keeps value. A negative
// number, a fraction or a string is refused; for example, with low 1 and high 64, a value of 0 or
// 2.5 throws.
template <typename T>
T Bounded(const nlohmann::json& object, const char* key, T value, std::uint64_t low, std::uint64_t high) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return value;
    }
    if (!found->is_number_unsigned() || found->get<std::uint64_t>() < low || found->get<std::uint64_t>() > high) {
        throw std::invalid_argument(std::string("setting \"") + key + "\" must be a number from " +
                                    std::to_string(low) + " to " + std::to_string(high));
    }
    return static_cast<T>(found->get<std::uint64_t>());
}

// Millisecond bounds are read as a plain count, so the file gives a number of milliseconds.
std::chrono::milliseconds Bounded(const nlohmann::json& object, const char* key, std::chrono::milliseconds value,
                                  std::uint64_t low, std::uint64_t high) {
    return std::chrono::milliseconds(Bounded<std::int64_t>(object, key, value.count(), low, high));
}

/// A number setting: left as it is when the key is absent.
template <typename T>
void Read(const nlohmann::json& object, const char* key, T& value, std::uint64_t low, std::uint64_t high) {
    value = Bounded(object, key, value, low, high);
}

template <typename T>
void Read(const nlohmann::json& object, const char* key, std::optional<T>& value, std::uint64_t low,
          std::uint64_t high) {
    if (object.contains(key)) {
        // A present key replaces the optional; T{} is never returned here because the key exists.
        value = Bounded<T>(object, key, T{}, low, high);
    }
}

bool IsAddress(int family, const std::string& text) {
    // in6_addr has room for the address bytes of either family.
    in6_addr bytes{};
    return ::inet_pton(family, text.c_str(), &bytes) == 1;
}

void ReadAddress(const nlohmann::json& object, const char* key, std::optional<std::string>& value) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return;
    }
    if (!found->is_string() ||
        !(IsAddress(AF_INET6, found->get<std::string>()) || IsAddress(AF_INET, found->get<std::string>()))) {
        throw std::invalid_argument(std::string("setting \"") + key + "\" must be " + Settings::kAddressTakes);
    }
    value = found->get<std::string>();
}

}  // namespace

Settings Settings::Parse(const std::string& text) {
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        // Its text names the line and column.
        throw std::invalid_argument(std::string("settings are not valid JSON: ") + error.what());
    }
    if (!json.is_object()) {
        throw std::invalid_argument("settings are no JSON object");
    }
    // Every key is checked before any value, so an unknown key is reported ahead of a bad value.
    for (const auto& item : json.items()) {
        if (std::find(std::begin(kKeys), std::end(kKeys), item.key()) == std::end(kKeys)) {
            throw std::invalid_argument("unknown setting \"" + item.key() + "\"");
        }
    }
    // Starts from the defaults, so keys absent from the text keep them.
    Settings settings;
#define NARO_NUMBER_SETTING(member, lowest, highest) Read(json, #member, settings.member, lowest, highest);
#define NARO_ADDRESS_SETTING(member) ReadAddress(json, #member, settings.member);
#include "naro/settings_list.h"
#undef NARO_NUMBER_SETTING
#undef NARO_ADDRESS_SETTING
#define NARO_BOUND(unit, type, member, value, key, lowest, highest) \
    settings.bounds.member = Bounded(json, key, settings.bounds.member, lowest, highest);
#define NARO_FIXED_BOUND(unit, type, member, value)
#include "naro/bounds_list.h"
#undef NARO_BOUND
#undef NARO_FIXED_BOUND
    return settings;
}

bool Settings::ParseListen(const std::string& text, std::string& address, std::uint16_t& port) {
    std::string host;
    std::string rest;
    int family = AF_INET;
    // A leading "[" selects IPv6: "[::1]:8080" gives host "::1" and rest "8080"; "[::1]" without
    // ":port" is refused.
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            return false;
        }
        host = text.substr(1, close - 1);
        rest = text.substr(close + 2);
        family = AF_INET6;
    } else {
        // Without brackets exactly one colon is allowed, so an unbracketed IPv6 text such as
        // "::1:80" is refused.
        const auto colon = text.rfind(':');
        if (colon == std::string::npos || text.find(':') != colon) {
            return false;
        }
        host = text.substr(0, colon);
        rest = text.substr(colon + 1);
    }
    // Allowing at most five digits keeps stoul from overflowing; "65536" passes this check and is
    // caught by the range test below.
    if (!IsAddress(family, host) || rest.empty() || rest.size() > 5 ||
        rest.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const unsigned long number = std::stoul(rest);
    if (number > 65535) {
        return false;
    }
    address = host;
    port = static_cast<std::uint16_t>(number);
    return true;
}

std::string Settings::FormatListen(const std::string& address, std::uint16_t port) {
    // Any colon marks IPv6, which gets brackets so ParseListen reads it back: ("::1", 8080) gives
    // "[::1]:8080".
    const bool v6 = address.find(':') != std::string::npos;
    return (v6 ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

std::string Settings::ConfigPath(const std::string& config_path) {
    const char* named = posix::Setting(kConfigFileVariable);
    return named != nullptr ? named : config_path;
}

Settings Settings::Load(const std::string& config_path) {
    Settings settings;
    const std::string path = ConfigPath(config_path);
    // Only the server's own path may be missing (the defaults): a file that
    // NARO_CONFIG_FILE names, or one that cannot be looked at or read, is
    // refused like a bad value, where a misspelt name served every interface.
    const bool named = path != config_path;
    // Errors go into unknown instead of throwing. A path whose status cannot be read gets a type
    // other than not_found, so it is still tried below.
    std::error_code unknown;
    const auto status = std::filesystem::status(path, unknown);
    if (named || status.type() != std::filesystem::file_type::not_found) {
        try {
            if (status.type() == std::filesystem::file_type::not_found) {
                throw std::invalid_argument("does not exist");
            }
            // Neither read as an empty text nor waited on (a pipe).
            if (std::filesystem::is_directory(status)) {
                throw std::invalid_argument("is a folder, not a file");
            }
            // A regular-file check is made only when the status was readable; otherwise the path
            // is left to the open and read below.
            if (!unknown && !std::filesystem::is_regular_file(status)) {
                throw std::invalid_argument("is no regular file");
            }
            std::ifstream file(path);
            std::ostringstream text;
            if (file) {
                text << file.rdbuf();
            }
            // !file catches a failed open and bad() a failed read.
            if (!file || file.bad()) {
                throw std::invalid_argument("cannot be read");
            }
            settings = Parse(text.str());
        } catch (const std::invalid_argument& error) {
            // The variable's name is added only when it chose the file.
            const std::string variable = named ? std::string(" (") + kConfigFileVariable + ")" : "";
            throw std::invalid_argument("REST configuration " + path + variable + " refused: " + error.what());
        }
    }
    // Applied after the file, so it overrides both the file's address and its port.
    if (const char* listen = posix::Setting(kListenVariable)) {
        std::string address;
        std::uint16_t port = 0;
        if (!ParseListen(listen, address, port)) {
            throw std::invalid_argument(std::string(kListenVariable) + "=" + listen + " refused: " + kListenVariable +
                                        " takes [IPv6 address]:port or IPv4 address:port, port 0 to 65535");
        }
        settings.address = address;
        settings.port = port;
    }
    return settings;
}

}  // namespace naro
