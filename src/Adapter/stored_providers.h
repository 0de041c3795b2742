#ifndef PLOM_STORED_PROVIDERS_H
#define PLOM_STORED_PROVIDERS_H

#include "Adapter/persistency_manager/persistency_manager.h"
#include "com/someip/served_providers.h"

#include <optional>
#include <string>
#include <vector>

namespace plom {

/// The record of the providers that served the consumed vehicle services:
///   version byte 1 | per instance: service id, instance id (2 bytes each),
///   the provider's SD address (4) and port (2), big-endian | 16 lowercase
///   hex digits of MurmurHash64A over every byte before them.
std::string EncodeProviders(const std::vector<ac::com::someip::Served_provider>& providers);
/// The providers of a record; none when it is not one, with `reason` set.
std::optional<std::vector<ac::com::someip::Served_provider>> DecodeProviders(const std::string& record,
                                                                             std::string& reason);

/// Keeps the SOME/IP transport's served providers in the key-value storage
/// under kKeySomeipProviders, as the process keeps its other state: each
/// store synced before it returns, so that a process killed after it finds
/// them. A stored value that is no such record is reported and kept aside,
/// and the start goes on as without one. Thread-safe as the persistency
/// manager is, which must outlive the transport's use of it.
class StoredProviders final : public ac::com::someip::Served_providers_store {
public:
    explicit StoredProviders(adapter::persistency::PersistencyManager& storage) : m_storage(storage) {}

    std::vector<ac::com::someip::Served_provider> load() override;
    /// A failed write is logged by the storage, which writes it with its next sync.
    void store(const std::vector<ac::com::someip::Served_provider>& providers) override;

private:
    adapter::persistency::PersistencyManager& m_storage;
};

}  // namespace plom

#endif  // PLOM_STORED_PROVIDERS_H
