/*
 * Persists the list of served SOME/IP providers as one record: a version byte, a fixed-size
 * big-endian entry per provider, then the serializer's hash trailer over everything before it.
 * DecodeProviders checks length, trailer, version and entry alignment in that order and reports
 * the first failure in reason. StoredProviders::load treats a missing key as no providers. A
 * record that fails decoding also counts as none, and load keeps it aside with the reason.
 */
#include "Adapter/stored_providers.h"

#include "BasicFunctions/model/murmur_hash.h"
#include "BasicFunctions/model/serializer.h"
#include "com/someip/wire.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace plom {

namespace {

using ac::com::someip::put_be;
using ac::com::someip::Served_provider;
using ac::com::someip::Wire_reader;
using basic_functions::model::serialize::HashTrailerOf;
using basic_functions::model::serialize::Serializer;

constexpr char kVersion = 1;
// 2 bytes of service id, 2 of instance id, 4 of address and 2 of port.
constexpr std::size_t kEntrySize = 10;

}  // namespace

std::string EncodeProviders(const std::vector<Served_provider>& providers) {
    // Example: two providers give 1 + 2 × 10 = 21 bytes, then the trailer.
    std::vector<std::uint8_t> bytes(1, kVersion);
    for (const Served_provider& provider : providers) {
        put_be(bytes, provider.service_id, 2);
        put_be(bytes, provider.instance_id, 2);
        put_be(bytes, provider.sd_peer.address, 4);
        put_be(bytes, provider.sd_peer.port, 2);
    }
    const std::string record(bytes.begin(), bytes.end());
    return record + HashTrailerOf(record);
}

std::optional<std::vector<Served_provider>> DecodeProviders(const std::string& record, std::string& reason) {
    constexpr std::size_t kTrailer = Serializer::kTrailerLength;
    // The shortest valid record is the version byte plus the trailer, which holds an empty list.
    if (record.size() < 1 + kTrailer) {
        reason = "cut short: " + std::to_string(record.size()) + " bytes";
        return std::nullopt;
    }
    const std::size_t body = record.size() - kTrailer;
    // The trailer is checked before the version, so any damaged byte, the version byte included,
    // is reported as a hash mismatch.
    if (record.compare(body, kTrailer, HashTrailerOf(std::string_view(record).substr(0, body))) != 0) {
        reason = "its hash trailer does not match its bytes";
        return std::nullopt;
    }
    if (record[0] != kVersion) {
        // The cast makes a byte above 127 print as its unsigned value rather than a negative one.
        reason = "record version " + std::to_string(static_cast<std::uint8_t>(record[0])) + ", not 1";
        return std::nullopt;
    }
    // Example: a 21-byte body leaves 20 bytes, two whole entries; a 25-byte body leaves 24 and is
    // refused.
    if ((body - 1) % kEntrySize != 0) {
        reason = "its " + std::to_string(body - 1) + " bytes of providers are no whole number of entries";
        return std::nullopt;
    }
    std::vector<Served_provider> providers((body - 1) / kEntrySize);
    Wire_reader reader(reinterpret_cast<const std::uint8_t*>(record.data()) + 1, body - 1);
    for (Served_provider& provider : providers) {
        // Whole entries only: each read is there.
        reader.u16(provider.service_id);
        reader.u16(provider.instance_id);
        reader.u32(provider.sd_peer.address);
        reader.u16(provider.sd_peer.port);
    }
    return providers;
}

std::vector<Served_provider> StoredProviders::load() {
    const auto stored = m_storage.GetData(adapter::persistency::kKeySomeipProviders);
    // A missing key yields an empty list without keeping anything aside.
    if (!stored.second) {
        return {};
    }
    std::string reason;
    auto providers = DecodeProviders(stored.first, reason);
    if (!providers) {
        m_storage.KeepAside(adapter::persistency::kKeySomeipProviders, reason);
        return {};
    }
    return *providers;
}

void StoredProviders::store(const std::vector<Served_provider>& providers) {
    m_storage.WriteToKvs(adapter::persistency::kKeySomeipProviders, EncodeProviders(providers), true, true);
}

}  // namespace plom
