#ifndef NARO_BASE_X_OBJECT_H
#define NARO_BASE_X_OBJECT_H

#include "ara/rest/allocator.h"
#include "ara/rest/ogm/object.h"
#include "ara/rest/uri.h"
#include "ara/rest/uuid.h"
#include "naro/base_type.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace naro {

/// An addressable object of the tree (service, resource or element): UUID,
/// URI and name, which also stand in its stored object as "id", "uri" and
/// "name".
class BaseXObject : public BaseType, public std::enable_shared_from_this<BaseXObject> {
public:
    using PostRemoveCallback = std::function<void(std::shared_ptr<BaseXObject>)>;

    BaseXObject(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri, std::string name);
    ~BaseXObject() override;

    const ara::rest::Uuid& GetUuid() const noexcept { return m_uuid; }
    const ara::rest::Uri& GetUri() const noexcept { return m_uri; }
    const std::string& GetName() const noexcept { return m_name; }

    /// True after construction; false once a resource has added the object.
    bool IsNew() const noexcept { return m_new.load(); }
    void SetNew(bool is_new) noexcept { m_new.store(is_new); }
    /// A deleted object is no longer served: requests for it get 404.
    bool IsDeleted() const noexcept { return m_deleted.load(); }
    void SetDeleted(bool deleted) noexcept { m_deleted.store(deleted); }

    /// The object that holds this one, empty when none does (or it is gone).
    std::shared_ptr<BaseXObject> GetParent() const;
    void SetParent(const std::shared_ptr<BaseXObject>& parent);

    /// Called by whoever withdraws a child of this object; empty by default.
    const PostRemoveCallback& GetPostRemoveCallback() const noexcept { return m_post_remove_callback; }
    void SetPostRemoveCallback(PostRemoveCallback callback) { m_post_remove_callback = std::move(callback); }

    /// Removes every field of that name from the stored object; false when
    /// there was none.
    virtual bool RemoveField(std::string_view name);
    /// Sets a field of the stored object to a copy of value. The flag is kept
    /// for callers that pass it and changes nothing here.
    void SetFieldValue(const std::string& name, const ara::rest::ogm::Value& value, bool flag = false);
    /// Merges object into the stored object by field name: a field present in
    /// both takes the new value, a new name is appended, others stay.
    virtual void Update(const ara::rest::ogm::Object& object);

    /// The object's API description document, parsed; null until set.
    void SetSpec(ara::rest::Pointer<ara::rest::ogm::Object> spec);
    std::shared_ptr<const ara::rest::ogm::Object> GetSpec() const;
    /// The same document as text, served byte for byte under the object's
    /// path; null until set.
    void SetSpecText(std::string text);
    std::shared_ptr<const std::string> GetSpecText() const;

private:
    ara::rest::Uuid m_uuid;
    ara::rest::Uri m_uri;
    std::string m_name;
    std::atomic<bool> m_new{true};
    std::atomic<bool> m_deleted{false};
    mutable std::mutex m_object_mutex;  // guards m_parent, m_spec and m_spec_text
    std::weak_ptr<BaseXObject> m_parent;
    std::shared_ptr<const ara::rest::ogm::Object> m_spec;
    std::shared_ptr<const std::string> m_spec_text;
    PostRemoveCallback m_post_remove_callback;
};

}  // namespace naro

#endif  // NARO_BASE_X_OBJECT_H
