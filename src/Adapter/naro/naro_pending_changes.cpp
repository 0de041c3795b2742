/*
 * Implements the per-element change records that REST jobs read. Record runs on the shared queue's
 * worker and merges a change into the element's entry under the mutex, counting one hold per job.
 * Each Hold reads the merged change through Latest, and its destructor drops that count, erasing
 * the entry with the last hold. Holds keep the PendingChanges alive through shared_from_this, so
 * it must already be owned by a shared_ptr when Record runs.
 */
#include "Adapter/naro/naro_pending_changes.h"

#include "async/dispatch_queue.h"

#include <cassert>
#include <utility>

namespace adapter {
namespace naro {

PendingChanges::Hold::~Hold() {
    const std::lock_guard<std::mutex> lock(m_changes->m_mutex);
    const auto found = m_changes->m_entries.find(m_uuid);
    // With the last hold gone the entry is erased, so a later Record starts from an empty change
    // and zero holds.
    if (found != m_changes->m_entries.end() && --found->second.holds == 0) {
        m_changes->m_entries.erase(found);
    }
}

PendingChanges::Change PendingChanges::Hold::Latest() const {
    const std::lock_guard<std::mutex> lock(m_changes->m_mutex);
    const auto found = m_changes->m_entries.find(m_uuid);
    // An element without an entry reads as unchanged with no rendering.
    return found != m_changes->m_entries.end() ? found->second.change : Change{};
}

std::shared_ptr<PendingChanges::Hold> PendingChanges::Record(const ara::rest::Uuid& uuid, Presence presence,
                                                             std::shared_ptr<const StoredRendering> rendering,
                                                             std::uint64_t withdrawals) {
    assert(plom::async::OnSharedQueueWorker() && "a change recorded off the queue's worker, out of the model's order");
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        Entry& entry = m_entries[uuid];
        // Example: an entry recorded at withdrawals 2 and a call with 3 discard the old add or
        // removal before the new change applies.
        if (entry.withdrawals != withdrawals) {
            entry.change = Change{};
            entry.withdrawals = withdrawals;
        }
        if (presence != Presence::kUnchanged) {
            entry.change.presence = presence;
        }
        // Even an update replaces the rendering, so jobs apply the newest one; a removal leaves
        // none.
        entry.change.rendering = presence == Presence::kRemoved ? nullptr : std::move(rendering);
        ++entry.holds;
    }
    return std::make_shared<Hold>(shared_from_this(), uuid);
}

std::size_t PendingChanges::GetSize() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

}  // namespace naro
}  // namespace adapter
