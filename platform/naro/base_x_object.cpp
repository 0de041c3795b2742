/*
 * Adds an identity to BaseType: uuid, uri and name, written into the stored object as id, name and
 * uri fields. Every field edit goes through ModifyOGM, so it joins an open transaction or
 * publishes at once. The parent link, spec object and spec text are kept apart from the stored
 * object under m_object_mutex, each handed out as a shared pointer.
 */
#include "naro/base_x_object.h"

#include "ara/rest/ogm/value.h"

#include <utility>

namespace naro {

BaseXObject::BaseXObject(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri, std::string name)
    : m_uuid(uuid), m_uri(uri), m_name(std::move(name)) {
    auto* allocator = ara::rest::GetDefaultAllocator();
    // With no transaction open yet, the three fields go out in one new snapshot.
    ModifyOGM([&](ara::rest::ogm::Object& object) {
        object.AddField("id", ara::rest::MakePointer<ara::rest::ogm::String>(allocator, m_uuid.ToString()));
        object.AddField("name", ara::rest::MakePointer<ara::rest::ogm::String>(allocator, m_name));
        object.AddField("uri", ara::rest::MakePointer<ara::rest::ogm::String>(allocator, m_uri.ToString(false)));
    });
}

BaseXObject::~BaseXObject() = default;

std::shared_ptr<BaseXObject> BaseXObject::GetParent() const {
    const std::lock_guard<std::mutex> lock(m_object_mutex);
    // The parent is held weakly; this gives null once the parent is destroyed.
    return m_parent.lock();
}

void BaseXObject::SetParent(const std::shared_ptr<BaseXObject>& parent) {
    const std::lock_guard<std::mutex> lock(m_object_mutex);
    m_parent = parent;
}

bool BaseXObject::RemoveField(std::string_view name) {
    bool removed = false;
    // True only when RemoveField reports more than zero; inside a transaction, it reflects the
    // pending copy.
    ModifyOGM([&](ara::rest::ogm::Object& object) { removed = object.RemoveField(name) > 0; });
    return removed;
}

void BaseXObject::SetFieldValue(const std::string& name, const ara::rest::ogm::Value& value, bool /*flag*/) {
    // Cloned before ModifyOGM takes the write lock, so other writers do not wait on the clone.
    auto copy = ara::rest::ogm::Clone(value);
    ModifyOGM([&](ara::rest::ogm::Object& object) { object.SetField(name, std::move(copy)); });
}

void BaseXObject::Update(const ara::rest::ogm::Object& update) {
    // All fields of update are set in one change, so readers see the whole update or none of it.
    ModifyOGM([&](ara::rest::ogm::Object& object) {
        for (const auto& field : update.GetFields()) {
            object.SetField(field.GetName(), ara::rest::ogm::Clone(field.GetValue()));
        }
    });
}

void BaseXObject::SetSpec(ara::rest::Pointer<ara::rest::ogm::Object> spec) {
    // Converted outside the lock, so the lock covers only the pointer swap.
    std::shared_ptr<const ara::rest::ogm::Object> shared = std::move(spec);
    const std::lock_guard<std::mutex> lock(m_object_mutex);
    m_spec = std::move(shared);
}

std::shared_ptr<const ara::rest::ogm::Object> BaseXObject::GetSpec() const {
    const std::lock_guard<std::mutex> lock(m_object_mutex);
    return m_spec;
}

void BaseXObject::SetSpecText(std::string text) {
    // Built outside the lock for the same reason as in SetSpec.
    auto shared = std::make_shared<const std::string>(std::move(text));
    const std::lock_guard<std::mutex> lock(m_object_mutex);
    m_spec_text = std::move(shared);
}

std::shared_ptr<const std::string> BaseXObject::GetSpecText() const {
    const std::lock_guard<std::mutex> lock(m_object_mutex);
    return m_spec_text;
}

}  // namespace naro
