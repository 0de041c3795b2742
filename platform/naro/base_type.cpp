#include "naro/base_type.h"

#include <utility>

namespace naro {

namespace {

std::unique_ptr<ara::rest::ogm::Object> Copy(const ara::rest::ogm::Object& object) {
    auto copy = std::make_unique<ara::rest::ogm::Object>();
    copy->Reserve(object.GetSize());
    for (const auto& field : object.GetFields()) {
        copy->AddField(field.GetName(), ara::rest::ogm::Clone(field.GetValue()));
    }
    return copy;
}

}  // namespace

Transaction::Transaction(BaseType& owner) : m_owner(owner), m_lock(owner.m_write_mutex) {
    if (!m_owner.m_pending) {
        m_owner.m_pending = Copy(*m_owner.GetOGM());
    }
}

Transaction::~Transaction() {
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
    std::shared_ptr<const ara::rest::ogm::Object> published = std::move(m_owner.m_pending);
    const std::lock_guard<std::mutex> lock(m_owner.m_read_mutex);
    m_owner.m_object = std::move(published);
}

BaseType::BaseType() : m_object(std::make_shared<const ara::rest::ogm::Object>()) {}

BaseType::~BaseType() = default;

std::shared_ptr<const ara::rest::ogm::Object> BaseType::GetOGM() const {
    const std::lock_guard<std::mutex> lock(m_read_mutex);
    return m_object;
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
    const std::lock_guard<std::recursive_mutex> writer(m_write_mutex);
    if (m_pending) {
        change(*m_pending);
        return;
    }
    auto next = Copy(*GetOGM());
    change(*next);
    std::shared_ptr<const ara::rest::ogm::Object> published = std::move(next);
    const std::lock_guard<std::mutex> lock(m_read_mutex);
    m_object = std::move(published);
}

}  // namespace naro
