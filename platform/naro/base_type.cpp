/*
 * Keeps an object's stored form as an immutable snapshot behind a shared pointer. Readers copy the
 * pointer under m_read_mutex, and writers build a changed copy and swap it in through Publish. The
 * recursive m_write_mutex lets one writer in at a time. A Transaction holds that mutex for its
 * lifetime, and ModifyOGM then edits m_pending in place instead of publishing. The JSON text is
 * cached per snapshot and dropped on each publish.
 */
#include "naro/base_type.h"

#include "ara/rest/serialize/json_serializer.h"

#include <utility>

namespace naro {

namespace {

// Clones every field value, so edits to the copy never reach a published snapshot.
std::unique_ptr<ara::rest::ogm::Object> Copy(const ara::rest::ogm::Object& object) {
    auto copy = std::make_unique<ara::rest::ogm::Object>();
    copy->Reserve(object.GetSize());
    for (const auto& field : object.GetFields()) {
        copy->AddField(field.GetName(), ara::rest::ogm::Clone(field.GetValue()));
    }
    return copy;
}

}  // namespace

// A nested transaction on the same thread re-enters the recursive lock and reuses the pending copy
// already open.
Transaction::Transaction(BaseType& owner) : m_owner(owner), m_lock(owner.m_write_mutex) {
    if (!m_owner.m_pending) {
        m_owner.m_pending = Copy(*m_owner.GetOGM());
    }
}

Transaction::~Transaction() {
    // The pending copy is shared by all transactions of this thread, so dropping it also discards
    // the enclosing ones' changes.
    if (m_open) {
        m_owner.m_pending.reset();
    }
}

void Transaction::Commit() {
    if (!m_open) {
        return;
    }
    m_open = false;
    if (!m_owner.m_pending) {  // an inner transaction of this thread published it
        return;
    }
    // Moving m_pending out leaves it null, so later ModifyOGM calls publish directly again.
    m_owner.Publish(std::move(m_owner.m_pending));
}

BaseType::BaseType() : m_object(std::make_shared<const ara::rest::ogm::Object>()) {}

BaseType::~BaseType() = default;

std::shared_ptr<const ara::rest::ogm::Object> BaseType::GetOGM() const {
    const std::lock_guard<std::mutex> lock(m_read_mutex);
    return m_object;
}

// Serializes outside the lock; two threads may both write text for the same snapshot, and either
// result is kept.
std::shared_ptr<const std::string> BaseType::GetOGMText() const {
    std::shared_ptr<const ara::rest::ogm::Object> object;
    {
        const std::lock_guard<std::mutex> lock(m_read_mutex);
        if (m_text) {
            return m_text;
        }
        object = m_object;
    }
    auto text = std::make_shared<const std::string>(ara::rest::serialize::JSONSerializer().Serialize(*object));
    const std::lock_guard<std::mutex> lock(m_read_mutex);
    if (m_object == object) {  // not replaced meanwhile
        m_text = text;
    }
    return text;
}

bool BaseType::HasField(std::string_view name) const {
    return GetOGM()->HasField(name);
}

ara::rest::Pointer<ara::rest::ogm::Object> BaseType::ToOGM() const {
    return GetOGM()->Clone();
}

std::unique_ptr<Transaction> BaseType::BeginTransaction(bool /*flag*/) {
    return std::unique_ptr<Transaction>(new Transaction(*this));
}

void BaseType::ModifyOGM(const std::function<void(ara::rest::ogm::Object&)>& change) {
    // Held across copy, change and publish, so two writers never copy the same snapshot and lose
    // one change.
    const std::lock_guard<std::recursive_mutex> writer(m_write_mutex);
    if (m_pending) {
        change(*m_pending);
        return;
    }
    auto next = Copy(*GetOGM());
    change(*next);
    Publish(std::move(next));
}

void BaseType::Publish(std::shared_ptr<const ara::rest::ogm::Object> next) {
    std::shared_ptr<const std::string> old_text;  // released after the mutex
    const std::lock_guard<std::mutex> lock(m_read_mutex);
    m_object = std::move(next);
    old_text = std::move(m_text);
}

}  // namespace naro
