#include "naro/settings.h"

#include "naro/library_log.h"
#include "posix/setting.h"

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace naro {

namespace {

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

std::chrono::milliseconds Millis(const nlohmann::json& object, const char* key, std::chrono::milliseconds value) {
    return std::chrono::milliseconds(Bounded<std::int64_t>(object, key, value.count(), 1, 600000));
}

}  // namespace

Settings Settings::Parse(const std::string& text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object()) {
        throw std::invalid_argument("settings are no JSON object");
    }
    Settings settings;
    if (const auto address = json.find("address"); address != json.end()) {
        if (!address->is_string()) {
            throw std::invalid_argument("setting \"address\" must be a text");
        }
        settings.address = address->get<std::string>();
    }
    if (json.contains("port")) {
        settings.port = Bounded<std::uint16_t>(json, "port", 0, 0, 65535);
    }
    settings.threads = Bounded(json, "threads", settings.threads, 1, 64);
    settings.header_limit = Bounded(json, "header_limit", settings.header_limit, 1024, 64 * 1024);
    settings.body_limit = Bounded(json, "body_limit", settings.body_limit, 1, 16 * 1024 * 1024);
    settings.max_connections = Bounded(json, "max_connections", settings.max_connections, 1, 100000);
    settings.header_timeout = Millis(json, "header_timeout_ms", settings.header_timeout);
    settings.first_byte_timeout = Millis(json, "first_byte_timeout_ms", settings.first_byte_timeout);
    settings.body_timeout = Millis(json, "body_timeout_ms", settings.body_timeout);
    settings.stop_timeout = Millis(json, "stop_timeout_ms", settings.stop_timeout);
    return settings;
}

bool Settings::ParseListen(const std::string& text, std::string& address, std::uint16_t& port) {
    std::string host;
    std::string rest;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            return false;
        }
        host = text.substr(1, close - 1);
        rest = text.substr(close + 2);
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string::npos || text.find(':') != colon) {
            return false;
        }
        host = text.substr(0, colon);
        rest = text.substr(colon + 1);
    }
    if (host.empty() || rest.empty() || rest.size() > 5 || rest.find_first_not_of("0123456789") != std::string::npos) {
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

Settings Settings::Load(const std::string& config_path) {
    Settings settings;
    std::ifstream file(config_path);
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        try {
            settings = Parse(text.str());
        } catch (const std::exception& error) {
            LogLibrary(ara::log::LogLevel::kError, "Configuration " + config_path + " not used: " + error.what());
        }
    }
    if (const char* listen = posix::Setting("NARO_LISTEN")) {
        std::string address;
        std::uint16_t port = 0;
        if (ParseListen(listen, address, port)) {
            settings.address = address;
            settings.port = port;
        } else {
            LogLibrary(ara::log::LogLevel::kError,
                       std::string("NARO_LISTEN not used: expected [address]:port or address:port, got ") + listen);
        }
    }
    return settings;
}

}  // namespace naro
