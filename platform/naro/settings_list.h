// The settings of the REST configuration file besides its bounds
// (naro/bounds_list.h), each once: Settings::Parse takes each key from this
// list within its range, and a unit test (settings_test.cpp) checks each
// against the table of docs/rest.md. Each includer gives the entries their
// meaning, so there is no include guard:
//
//   NARO_NUMBER_SETTING(member, lowest, highest)
//       Settings::member, a number from lowest to highest
//   NARO_ADDRESS_SETTING(member)
//       Settings::member, an IPv6 or IPv4 address as text
//
// The key is the member's name.

/// Where both services listen; without it, where the base URI says.
NARO_ADDRESS_SETTING(address)
/// Without it, the base URI's; 0 picks a free port.
NARO_NUMBER_SETTING(port, 0, 65535)
/// Each serves its own connections.
NARO_NUMBER_SETTING(threads, 1, 64)
