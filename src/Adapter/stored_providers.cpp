#include "Adapter/stored_providers.h"

#include "BasicFunctions/model/murmur_hash.h"
#include "BasicFunctions/model/serializer.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plom {

namespace {

using ac::com::someip::Served_provider;
using basic_functions::model::serialize::HashTrailerOf;
using basic_functions::model::serialize::Serializer;

constexpr char kVersion = 1;
constexpr std::size_t kEntrySize = 10;

void Put(std::string& record, std::uint32_t value, std::size_t bytes) {
    for (std::size_t i = bytes; i > 0; --i) {
        record.push_back(static_cast<char>((value >> (8U * (i - 1U))) & 0xFFU));
    }
}

std::uint32_t Get(const std::string& record, std::size_t at, std::size_t bytes) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        value = value << 8U | static_cast<std::uint8_t>(record[at + i]);
    }
    return value;
}

}  // namespace

std::string EncodeProviders(const std::vector<Served_provider>& providers) {
    std::string record(1, kVersion);
    for (const Served_provider& provider : providers) {
        Put(record, provider.service_id, 2);
        Put(record, provider.instance_id, 2);
        Put(record, provider.sd_peer.address, 4);
        Put(record, provider.sd_peer.port, 2);
    }
    return record + HashTrailerOf(record);
}

std::optional<std::vector<Served_provider>> DecodeProviders(const std::string& record, std::string& reason) {
    constexpr std::size_t kTrailer = Serializer::kTrailerLength;
    if (record.size() < 1 + kTrailer) {
        reason = "cut short: " + std::to_string(record.size()) + " bytes";
        return std::nullopt;
    }
    const std::size_t body = record.size() - kTrailer;
    if (record.compare(body, kTrailer, HashTrailerOf(std::string_view(record).substr(0, body))) != 0) {
        reason = "its hash trailer does not match its bytes";
        return std::nullopt;
    }
    if (record[0] != kVersion) {
        reason = "record version " + std::to_string(static_cast<std::uint8_t>(record[0])) + ", not 1";
        return std::nullopt;
    }
    if ((body - 1) % kEntrySize != 0) {
        reason = "its " + std::to_string(body - 1) + " bytes of providers are no whole number of entries";
        return std::nullopt;
    }
    std::vector<Served_provider> providers;
    for (std::size_t at = 1; at < body; at += kEntrySize) {
        providers.push_back(
            Served_provider{static_cast<std::uint16_t>(Get(record, at, 2)),
                            static_cast<std::uint16_t>(Get(record, at + 2, 2)),
                            {Get(record, at + 4, 4), static_cast<std::uint16_t>(Get(record, at + 8, 2))}});
    }
    return providers;
}

std::vector<Served_provider> StoredProviders::load() {
    const auto stored = m_storage.GetData(adapter::persistency::kKeySomeipProviders);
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
