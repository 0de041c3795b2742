#ifndef ADAPTER_NARO_NARO_PENDING_CHANGES_H
#define ADAPTER_NARO_NARO_PENDING_CHANGES_H

#include "Adapter/naro/naro_server_element.h"
#include "ara/rest/uuid.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace adapter {
namespace naro {

/// The model's latest change of each element whose jobs are still on their
/// way to a REST collection. Jobs handed back to request threads run in any
/// order, an add after the removal that followed it for instance: each job
/// applies the latest change of its element, not its own, so the collection
/// ends as the model whatever the order.
class PendingChanges : public std::enable_shared_from_this<PendingChanges> {
public:
    enum class Presence {
        kUnchanged,  // only updates since the record began
        kAdded,
        kRemoved,
    };
    struct Change {
        Presence presence{Presence::kUnchanged};
        std::shared_ptr<const StoredRendering> rendering;  // the newest; none after a removal
    };

    /// One job's hold on the record of its element: the record lives while
    /// a hold does, whether the job runs or is dropped.
    class Hold {
    public:
        Hold(std::shared_ptr<PendingChanges> changes, const ara::rest::Uuid& uuid)
            : m_changes(std::move(changes)), m_uuid(uuid) {}
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        const ara::rest::Uuid& GetUuid() const noexcept { return m_uuid; }
        /// The latest change recorded for the element.
        Change Latest() const;

    private:
        std::shared_ptr<PendingChanges> m_changes;
        ara::rest::Uuid m_uuid;
    };

    /// Records a change of uuid, on the queue's worker in the model's order,
    /// and gives the hold for the job that carries it. An update keeps the
    /// add or removal recorded before it. A record made before the
    /// collection's elements were withdrawn (withdrawals, its count then,
    /// differs) is started afresh.
    std::shared_ptr<Hold> Record(const ara::rest::Uuid& uuid, Presence presence,
                                 std::shared_ptr<const StoredRendering> rendering, std::uint64_t withdrawals);

    /// Number of elements with jobs on their way.
    std::size_t GetSize() const;

private:
    struct Entry {
        Change change;
        std::uint64_t withdrawals{0};
        std::size_t holds{0};
    };

    mutable std::mutex m_mutex;
    std::map<ara::rest::Uuid, Entry> m_entries;  // guarded by m_mutex
};

}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_NARO_PENDING_CHANGES_H
