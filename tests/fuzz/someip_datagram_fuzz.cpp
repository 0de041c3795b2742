// Reads arbitrary bytes as one UDP datagram of the SOME/IP transport: cut
// into messages by their headers, each SD message read whole. Any input must
// be read or refused with a reason, never read past its end; an SD message
// that is read must write back to bytes that read to the same entries and
// endpoint options.
#include "com/someip/message.h"
#include "com/someip/sd_message.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

namespace sip = ac::com::someip;

bool Same(const sip::Sd_entry& a, const sip::Sd_entry& b) {
    return a.type == b.type && a.service_id == b.service_id && a.instance_id == b.instance_id &&
           a.major_version == b.major_version && a.ttl == b.ttl &&
           (a.is_eventgroup_entry() ? a.counter == b.counter && a.eventgroup_id == b.eventgroup_id
                                    : a.minor_version == b.minor_version);
}

void Check_sd(const std::uint8_t* payload, std::size_t size) {
    sip::Sd_message message;
    if (sip::parse_sd(payload, size, message) != nullptr) {
        return;
    }
    // Options of other kinds are read past and not kept, so only messages
    // of endpoint options write back whole.
    for (const auto& option : message.options) {
        if (!option.is_ipv4_address_option()) {
            return;
        }
    }
    const std::vector<std::uint8_t> written = sip::encode_sd(message);
    sip::Sd_message again;
    if (sip::parse_sd(written.data(), written.size(), again) != nullptr ||
        again.entries.size() != message.entries.size() || again.options.size() != message.options.size() ||
        again.reboot != message.reboot || again.unicast != message.unicast) {
        std::abort();
    }
    for (std::size_t i = 0; i < message.entries.size(); ++i) {
        if (!Same(message.entries[i], again.entries[i]) ||
            message.options_of(message.entries[i]).size() != again.options_of(again.entries[i]).size()) {
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const sip::Datagram datagram = sip::split_datagram(data, size);
    std::size_t covered = 0;
    for (const auto& message : datagram.messages) {
        if (message.payload < data || message.payload + message.payload_size > data + size) {
            std::abort();
        }
        covered += sip::k_header_size + message.payload_size;
        if (sip::is_sd_header(message.header)) {
            (void)sip::check_sd_header(message.header);
            Check_sd(message.payload, message.payload_size);
        }
    }
    if ((datagram.error == nullptr) != (covered == size)) {
        std::abort();
    }
    return 0;
}
