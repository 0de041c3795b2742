#ifndef NARO_BASE_TYPE_H
#define NARO_BASE_TYPE_H

#include "ara/rest/allocator.h"
#include "ara/rest/ogm/object.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace naro {

class BaseType;

/// Changes made to an object between BeginTransaction and Commit; readers
/// see them all at once on Commit. Destroying it without Commit drops them.
class Transaction {
public:
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Commit();

private:
    friend class BaseType;
    explicit Transaction(BaseType& owner);

    BaseType& m_owner;
    std::unique_lock<std::recursive_mutex> m_lock;
    bool m_open{true};
};

/// Holds an object's stored JSON form. Readers take a snapshot that never
/// changes under them; every change publishes a new object.
class BaseType {
public:
    BaseType();
    virtual ~BaseType();
    BaseType(const BaseType&) = delete;
    BaseType& operator=(const BaseType&) = delete;

    /// The stored object as it is now; later changes do not touch it.
    std::shared_ptr<const ara::rest::ogm::Object> GetOGM() const;
    /// GetOGM() as compact JSON text, written once per stored object.
    std::shared_ptr<const std::string> GetOGMText() const;
    bool HasField(std::string_view name) const;

    /// The JSON form sent for a GET; a copy of the stored object.
    virtual ara::rest::Pointer<ara::rest::ogm::Object> ToOGM() const;

    /// Opens a transaction on the calling thread; other writers wait until
    /// it is committed or dropped. The flag is kept for callers that pass it
    /// and changes nothing here.
    std::unique_ptr<Transaction> BeginTransaction(bool flag);

protected:
    /// Applies change to the open transaction of this thread, or publishes
    /// it at once when there is none.
    void ModifyOGM(const std::function<void(ara::rest::ogm::Object&)>& change);

private:
    friend class Transaction;

    /// Publishes next as the stored object; the text of the previous one goes.
    void Publish(std::shared_ptr<const ara::rest::ogm::Object> next);

    mutable std::mutex m_read_mutex;  // guards m_object and m_text, held only to copy or swap pointers
    std::shared_ptr<const ara::rest::ogm::Object> m_object;
    mutable std::shared_ptr<const std::string> m_text;  // of m_object, once asked for
    std::recursive_mutex m_write_mutex;                 // one writer at a time, held by an open transaction
    std::unique_ptr<ara::rest::ogm::Object> m_pending;
};

}  // namespace naro

#endif  // NARO_BASE_TYPE_H
