#ifndef NARO_SERVER_X_OBJECT_H
#define NARO_SERVER_X_OBJECT_H

#include "ara/rest/ogm/object.h"
#include "naro/base_x_object.h"
#include "naro/server_reply.h"

#include <functional>
#include <memory>

namespace naro {

/// An object of the served tree with the callbacks through which the
/// application accepts or refuses writes. A callback that returns false has
/// answered the request itself; true lets the library complete it.
class ServerXObject : public BaseXObject {
public:
    using PreAddCallback =
        std::function<bool(std::shared_ptr<BaseXObject>, const ara::rest::ogm::Object&, ServerReply&)>;
    using PreUpdateCallback = PreAddCallback;
    using PreRemoveFieldCallback = PreAddCallback;
    using PreRemoveCallback = std::function<bool(std::shared_ptr<BaseXObject>, ServerReply&)>;

    using BaseXObject::BaseXObject;

    void SetPreAddCallback(PreAddCallback callback) { m_pre_add = std::move(callback); }
    void SetPreUpdateCallback(PreUpdateCallback callback) { m_pre_update = std::move(callback); }
    void SetPreRemoveCallback(PreRemoveCallback callback) { m_pre_remove = std::move(callback); }
    void SetPreRemoveFieldCallback(PreRemoveFieldCallback callback) { m_pre_remove_field = std::move(callback); }

    const PreAddCallback& GetPreAddCallback() const noexcept { return m_pre_add; }
    const PreUpdateCallback& GetPreUpdateCallback() const noexcept { return m_pre_update; }
    const PreRemoveCallback& GetPreRemoveCallback() const noexcept { return m_pre_remove; }
    const PreRemoveFieldCallback& GetPreRemoveFieldCallback() const noexcept { return m_pre_remove_field; }

private:
    PreAddCallback m_pre_add;
    PreUpdateCallback m_pre_update;
    PreRemoveCallback m_pre_remove;
    PreRemoveFieldCallback m_pre_remove_field;
};

}  // namespace naro

#endif  // NARO_SERVER_X_OBJECT_H
