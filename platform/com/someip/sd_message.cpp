#include "com/someip/sd_message.h"

#include "com/someip/wire.h"

namespace ac {
namespace com {
namespace someip {

namespace {

constexpr std::uint8_t k_reboot_flag = 0x80;
constexpr std::uint8_t k_unicast_flag = 0x40;
constexpr std::uint16_t k_ipv4_option_length = 9;  // the bytes after the type field

bool run_fits(std::uint8_t index, std::uint8_t count, std::size_t options) {
    return count == 0 || std::size_t{index} + count <= options;
}

// The entries array's length was checked: all 16 bytes are there.
void read_entry(Wire_reader& in, Sd_entry& entry) {
    std::uint8_t counts = 0;
    in.u8(entry.type);
    in.u8(entry.index_1);
    in.u8(entry.index_2);
    in.u8(counts);
    entry.count_1 = static_cast<std::uint8_t>(counts >> 4U);
    entry.count_2 = static_cast<std::uint8_t>(counts & 0x0FU);
    in.u16(entry.service_id);
    in.u16(entry.instance_id);
    in.u8(entry.major_version);
    in.u24(entry.ttl);
    if (entry.is_eventgroup_entry()) {
        std::uint8_t flags = 0;
        in.skip(1);
        in.u8(flags);
        entry.counter = static_cast<std::uint8_t>(flags & 0x0FU);
        in.u16(entry.eventgroup_id);
    } else {
        in.u32(entry.minor_version);
    }
}

const char* read_option(Wire_reader& in, Sd_option& option) {
    std::uint16_t length = 0;
    if (!in.u16(length) || !in.u8(option.type)) {
        return "option header beyond the options array";
    }
    if (in.remaining() < length) {
        return "option length beyond the options array";
    }
    if (!option.is_ipv4_address_option()) {
        in.skip(length);  // options of other kinds are not read
        return nullptr;
    }
    if (length != k_ipv4_option_length) {
        return "IPv4 option with a length other than 9";
    }
    in.skip(1);
    for (auto& byte : option.address) {
        in.u8(byte);
    }
    in.skip(1);
    in.u8(option.protocol);
    in.u16(option.port);
    return nullptr;
}

void write_entry(std::vector<std::uint8_t>& out, const Sd_entry& entry) {
    out.push_back(entry.type);
    out.push_back(entry.index_1);
    out.push_back(entry.index_2);
    out.push_back(static_cast<std::uint8_t>((entry.count_1 << 4U) | (entry.count_2 & 0x0FU)));
    put_be(out, entry.service_id, 2);
    put_be(out, entry.instance_id, 2);
    out.push_back(entry.major_version);
    put_be(out, entry.ttl, 3);
    if (entry.is_eventgroup_entry()) {
        out.push_back(0);
        out.push_back(static_cast<std::uint8_t>(entry.counter & 0x0FU));
        put_be(out, entry.eventgroup_id, 2);
    } else {
        put_be(out, entry.minor_version, 4);
    }
}

void write_option(std::vector<std::uint8_t>& out, const Sd_option& option) {
    put_be(out, k_ipv4_option_length, 2);
    out.push_back(option.type);
    out.push_back(0);
    out.insert(out.end(), option.address.begin(), option.address.end());
    out.push_back(0);
    out.push_back(option.protocol);
    put_be(out, option.port, 2);
}

}  // namespace

std::vector<const Sd_option*> Sd_message::options_of(const Sd_entry& entry) const {
    std::vector<const Sd_option*> found;
    for (std::uint8_t i = 0; i < entry.count_1; ++i) {
        found.push_back(&options[std::size_t{entry.index_1} + i]);
    }
    for (std::uint8_t i = 0; i < entry.count_2; ++i) {
        found.push_back(&options[std::size_t{entry.index_2} + i]);
    }
    return found;
}

void Sd_message::add(Sd_entry entry, const Sd_option& option) {
    entry.index_1 = static_cast<std::uint8_t>(options.size());
    entry.count_1 = 1;
    entries.push_back(entry);
    options.push_back(option);
}

Sd_entry service_entry(Entry_type type, std::uint16_t service_id, std::uint16_t instance_id, std::uint8_t major_version,
                       std::uint32_t minor_version, std::uint32_t ttl) {
    Sd_entry entry;
    entry.type = static_cast<std::uint8_t>(type);
    entry.service_id = service_id;
    entry.instance_id = instance_id;
    entry.major_version = major_version;
    entry.minor_version = minor_version;
    entry.ttl = ttl;
    return entry;
}

Sd_entry eventgroup_entry(Entry_type type, std::uint16_t service_id, std::uint16_t instance_id,
                          std::uint8_t major_version, std::uint32_t ttl, std::uint16_t eventgroup_id) {
    Sd_entry entry = service_entry(type, service_id, instance_id, major_version, 0, ttl);
    entry.eventgroup_id = eventgroup_id;
    return entry;
}

const char* parse_sd(const std::uint8_t* payload, std::size_t size, Sd_message& message) {
    Wire_reader in(payload, size);
    std::uint8_t flags = 0;
    std::uint32_t entries_length = 0;
    if (!in.u8(flags) || !in.skip(3) || !in.u32(entries_length)) {
        return "SD header cut short";
    }
    message.reboot = (flags & k_reboot_flag) != 0;
    message.unicast = (flags & k_unicast_flag) != 0;
    if (entries_length % k_sd_entry_size != 0) {
        return "entries array length not a multiple of 16";
    }
    if (in.remaining() < entries_length) {
        return "entries array beyond the message";
    }
    message.entries.resize(entries_length / k_sd_entry_size);
    for (auto& entry : message.entries) {
        read_entry(in, entry);
    }
    std::uint32_t options_length = 0;
    if (!in.u32(options_length)) {
        return "options array length missing";
    }
    if (in.remaining() != options_length) {
        return in.remaining() < options_length ? "options array beyond the message" : "bytes after the options array";
    }
    Wire_reader options(in.position(), options_length);
    while (options.remaining() > 0) {
        Sd_option option;
        if (const char* error = read_option(options, option)) {
            return error;
        }
        message.options.push_back(option);
    }
    for (const auto& entry : message.entries) {
        if (!run_fits(entry.index_1, entry.count_1, message.options.size()) ||
            !run_fits(entry.index_2, entry.count_2, message.options.size())) {
            return "entry references an option that is not there";
        }
    }
    return nullptr;
}

std::vector<std::uint8_t> encode_sd(const Sd_message& message) {
    std::vector<std::uint8_t> out;
    std::uint8_t flags = 0;
    if (message.reboot) {
        flags |= k_reboot_flag;
    }
    if (message.unicast) {
        flags |= k_unicast_flag;
    }
    out.push_back(flags);
    put_be(out, 0, 3);
    put_be(out, static_cast<std::uint32_t>(message.entries.size() * k_sd_entry_size), 4);
    for (const auto& entry : message.entries) {
        write_entry(out, entry);
    }
    const std::size_t options_at = out.size();
    put_be(out, 0, 4);
    for (const auto& option : message.options) {
        write_option(out, option);
    }
    const auto options_length = static_cast<std::uint32_t>(out.size() - options_at - 4);
    for (unsigned i = 0; i < 4; ++i) {
        out[options_at + i] = static_cast<std::uint8_t>(options_length >> (8U * (3U - i)));
    }
    return out;
}

const char* check_sd_header(const Header& header) {
    if (header.protocol_version != k_protocol_version) {
        return "SD message with a protocol version other than 1";
    }
    if (header.interface_version != k_sd_interface_version) {
        return "SD message with an interface version other than 1";
    }
    if (header.type() != Message_type::notification) {
        return "SD message that is not a notification";
    }
    if (header.return_code != 0) {
        return "SD message with a return code";
    }
    return nullptr;
}

bool is_sd_header(const Header& header) {
    return header.service_id == k_sd_service_id && header.method_id == k_sd_method_id;
}

}  // namespace someip
}  // namespace com
}  // namespace ac
