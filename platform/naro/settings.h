#ifndef NARO_SETTINGS_H
#define NARO_SETTINGS_H

#include "naro/bounds.h"

#include <cstdint>
#include <optional>
#include <string>

namespace naro {

/// Settings of a server, read from its configuration file (JSON object)
/// when that exists: the key of each entry of naro/settings_list.h ("address",
/// "port", "threads": the members below) and of each settable bound of
/// naro/bounds_list.h, the lists the parser takes them from; docs/rest.md
/// gives them all with their ranges. Every key is optional; any other key is
/// refused. Without an address and port the
/// server listens where its registered base URI says. NARO_LISTEN
/// ("[::1]:8080", "127.0.0.1:0") overrides address and port; port 0 picks a
/// free port. NARO_CONFIG_FILE names the file in place of the path the
/// server is given.
struct Settings {
    std::optional<std::string> address;
    std::optional<std::uint16_t> port;
    unsigned threads{4};  // each serves its own connections; a request waiting on one holds up only those
    Bounds bounds;

    /// What an address setting takes, as its refusal and the docs say it.
    static constexpr const char* kAddressTakes = "an IPv6 or IPv4 address as text";

    /// The file read for config_path: NARO_CONFIG_FILE when set, else config_path.
    static std::string ConfigPath(const std::string& config_path);
    /// Reads ConfigPath(config_path) (config_path absent: defaults; a file that
    /// NARO_CONFIG_FILE names must exist) and NARO_LISTEN. A file or
    /// variable that cannot be used throws std::invalid_argument with one
    /// line that names the file and key, or the variable, and what it takes:
    /// a server never falls back to another address than the one asked for.
    static Settings Load(const std::string& config_path);
    /// Reads a JSON settings text over the defaults; throws
    /// std::invalid_argument naming the first bad key, or the line and
    /// column where a text that is no JSON goes wrong.
    static Settings Parse(const std::string& text);
    /// Reads "[IPv6 address]:port" or "IPv4 address:port"; false for any
    /// other text.
    static bool ParseListen(const std::string& text, std::string& address, std::uint16_t& port);
    /// The text ParseListen reads back as address and port.
    static std::string FormatListen(const std::string& address, std::uint16_t port);
};

}  // namespace naro

#endif  // NARO_SETTINGS_H
