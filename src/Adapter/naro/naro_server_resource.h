#ifndef ADAPTER_NARO_NARO_SERVER_RESOURCE_H
#define ADAPTER_NARO_NARO_SERVER_RESOURCE_H

#include "Adapter/naro/naro_pending_changes.h"
#include "Adapter/naro/naro_server_element.h"
#include "Adapter/naro/naro_session.h"
#include "Adapter/naro/naro_subscription.h"
#include "BasicFunctions/model/model_observer.h"
#include "BasicFunctions/model/observable.h"
#include "BasicFunctions/model/observer_reference.h"
#include "ara/rest/route.h"
#include "ara/rest/serialize/json_serializer.h"
#include "ara/rest/uri.h"
#include "ara/rest/uuid.h"
#include "async/dispatch_queue.h"
#include "logger.h"
#include "naro/server_element.h"
#include "naro/server_reply.h"
#include "naro/server_request.h"
#include "naro/server_resource.h"

#include <cassert>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace adapter {
namespace naro {

/// The REST collection of the model elements of type E (object class O,
/// model M): wraps every request in a session, creates elements on POST and
/// follows the model through its observer callbacks.
template <typename E, typename O, typename M>
class ServerResourceBase : public ::naro::ServerResource,
                           public basic_functions::model::ModelObserver,
                           public RequestHandler {
public:
    ServerResourceBase(const ara::rest::Uuid& id, const ara::rest::Uri& uri, std::string name,
                       const std::string& document);
    /// The subscription goes first: no notification reaches a resource being
    /// destroyed (the most derived class has ended it already).
    ~ServerResourceBase() override { EndSubscriptions(); }
    ServerResourceBase(const ServerResourceBase&) = delete;
    ServerResourceBase& operator=(const ServerResourceBase&) = delete;

    ara::rest::Route::Upshot OnPost(const ::naro::ServerRequest& request, ::naro::ServerReply& reply,
                                    const ara::rest::Matches& matches) override;
    ara::rest::Route::Upshot OnPut(const ::naro::ServerRequest& request, ::naro::ServerReply& reply,
                                   const ara::rest::Matches& matches) override;
    ara::rest::Route::Upshot OnDelete(const ::naro::ServerRequest& request, ::naro::ServerReply& reply,
                                      const ara::rest::Matches& matches) override;
    ara::rest::Route::Upshot OnGet(const ::naro::ServerRequest& request, ::naro::ServerReply& reply,
                                   const ara::rest::Matches& matches) override;
    /// GET, and POST without a query when its elements are of the full
    /// variant: the other variants refuse a creation with their own 409.
    ::naro::Methods AllowedMethods(const ::naro::ServerRequest& request) const override;

    /// Fills the collection from the model and subscribes to its changes, as
    /// one job on the queue's worker, so that no change falls between the two.
    /// A refused job (queue paused) is asked again until it runs, or until the
    /// queue turns unhealthy.
    void Init();

    virtual std::shared_ptr<::naro::ServerElement> MakeElement(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                                               std::string name);

    void AddElementCallback(const std::string& id) override;
    void UpdateElementCallback(const std::string& id) override;
    void RemoveElementCallback(const std::string& id) override;

protected:
    /// Ends every subscription on the queue's worker. The destructor of the
    /// most derived class calls it first, before any part of the resource
    /// goes, so that a notification running meanwhile finds it whole.
    virtual void EndSubscriptions() {
        EndSubscription(m_observer_reference, GetName());
        m_watches.End(GetName());
    }

private:
    /// The object of the model element with that id; none (logged) when the
    /// id is no UUID text.
    std::shared_ptr<O> MakeObject(const std::string& id) const;
    void Fill();
    /// Follows the changes of the model element of id that are not reported
    /// to the model, as the model's own logic makes them (a time sample, a
    /// skip, estimated times): they reach the stored object as an update
    /// notification would. Only on the queue's worker.
    void Watch(const std::string& id);
    /// Records a change of the model element of id, rendered here (unless
    /// removed) where the model is read in order with its changes, and hands
    /// the queue a job that brings its REST element in line with the latest
    /// change recorded. The job runs under this resource's mutex and holds the
    /// resource weakly: once the resource is gone, or its elements were
    /// withdrawn after the hand-over, it does nothing.
    void HandOverChange(const std::string& id, PendingChanges::Presence presence);
    /// Adds, refills or removes the REST element of uuid as change says.
    void ApplyChange(const ara::rest::Uuid& uuid, const PendingChanges::Change& change);

    std::unique_ptr<basic_functions::model::ObserverReference<E>> m_observer_reference;
    ElementWatches m_watches;  // of every model element that the collection mirrors
    const std::shared_ptr<PendingChanges> m_pending{std::make_shared<PendingChanges>()};
};

template <typename E, typename O, typename M>
class ServerResource : public ServerResourceBase<E, O, M> {
public:
    using ServerResourceBase<E, O, M>::ServerResourceBase;
    ~ServerResource() override { this->EndSubscriptions(); }
    ServerResource(const ServerResource&) = delete;
    ServerResource& operator=(const ServerResource&) = delete;
};

/// Writes to its elements are refused by their element variant.
template <typename E, typename O, typename M>
class ServerResourceReadOnly : public ServerResourceBase<E, O, M> {
public:
    using ServerResourceBase<E, O, M>::ServerResourceBase;
    ~ServerResourceReadOnly() override { this->EndSubscriptions(); }
    ServerResourceReadOnly(const ServerResourceReadOnly&) = delete;
    ServerResourceReadOnly& operator=(const ServerResourceReadOnly&) = delete;
};

// ---------------------------------------------------------------------------

template <typename E, typename O, typename M>
ServerResourceBase<E, O, M>::ServerResourceBase(const ara::rest::Uuid& id, const ara::rest::Uri& uri, std::string name,
                                                const std::string& document)
    : ::naro::ServerResource(id, uri, std::move(name)) {
    SetSpec(ara::rest::serialize::JSONSerializer().Deserialize(document));
}

template <typename E, typename O, typename M>
ara::rest::Route::Upshot ServerResourceBase<E, O, M>::OnGet(const ::naro::ServerRequest& request,
                                                            ::naro::ServerReply& reply,
                                                            const ara::rest::Matches& matches) {
    return OnRequest(request, reply, matches,
                     [this](const ::naro::ServerRequest& in, ::naro::ServerReply& out, const ara::rest::Matches& m) {
                         return ::naro::XObjectEndpoint::OnGet(in, out, m);
                     });
}

template <typename E, typename O, typename M>
ara::rest::Route::Upshot ServerResourceBase<E, O, M>::OnPut(const ::naro::ServerRequest& request,
                                                            ::naro::ServerReply& reply,
                                                            const ara::rest::Matches& matches) {
    return OnRequest(request, reply, matches,
                     [this](const ::naro::ServerRequest& in, ::naro::ServerReply& out, const ara::rest::Matches& m) {
                         return ::naro::ServerResource::OnPut(in, out, m);
                     });
}

template <typename E, typename O, typename M>
ara::rest::Route::Upshot ServerResourceBase<E, O, M>::OnDelete(const ::naro::ServerRequest& request,
                                                               ::naro::ServerReply& reply,
                                                               const ara::rest::Matches& matches) {
    return OnRequest(request, reply, matches,
                     [this](const ::naro::ServerRequest& in, ::naro::ServerReply& out, const ara::rest::Matches& m) {
                         return ::naro::ServerResource::OnDelete(in, out, m);
                     });
}

template <typename E, typename O, typename M>
ara::rest::Route::Upshot ServerResourceBase<E, O, M>::OnPost(const ::naro::ServerRequest& request,
                                                             ::naro::ServerReply& reply,
                                                             const ara::rest::Matches& matches) {
    return OnRequest(request, reply, matches,
                     [this](const ::naro::ServerRequest& in, ::naro::ServerReply& out, const ara::rest::Matches& m) {
                         const ara::rest::Uri& uri = in.GetHeader().GetUri();
                         if (uri.HasQuery() || uri.GetPath().NumSegments() > 2) {
                             PLOM_LOG(plom::log::LogLevel::kInfo) << GetName() << ": Parent OnPost";
                             return ::naro::ServerResource::OnPost(in, out, m);
                         }
                         const auto body = in.GetObject().get();
                         std::shared_ptr<O> created = O::Make();
                         if (!created) {
                             throw std::bad_alloc();
                         }
                         const auto& pre_add = created->GetPreAddCallback();
                         if (pre_add(std::static_pointer_cast<::naro::BaseXObject>(created), *body, out)) {
                             PLOM_LOG(plom::log::LogLevel::kInfo) << GetName() << ": PreAddCallback success";
                             out.GetHeader().InsertField("Location", created->GetUri().ToString(false));
                             out.SendCreated();
                         } else {
                             PLOM_LOG(plom::log::LogLevel::kInfo) << GetName() << ": PreAddCallback failed";
                         }
                         // The collection gets its element from the model's add notification.
                         return ara::rest::Route::Upshot::kAccept;
                     });
}

template <typename E, typename O, typename M>
::naro::Methods ServerResourceBase<E, O, M>::AllowedMethods(const ::naro::ServerRequest& request) const {
    using ara::rest::RequestMethod;
    if (std::is_base_of_v<ServerElement<E, M>, O> && !request.GetHeader().GetUri().HasQuery()) {
        return {RequestMethod::kGet, RequestMethod::kPost};
    }
    return {RequestMethod::kGet};
}

template <typename E, typename O, typename M>
std::shared_ptr<O> ServerResourceBase<E, O, M>::MakeObject(const std::string& id) const {
    const auto uuid = ara::rest::Uuid::Parse(id);
    if (!uuid) {
        PLOM_LOG(plom::log::LogLevel::kError) << GetName() << ": id is no UUID, not served: " << id;
        return nullptr;
    }
    return O::Make(*uuid);
}

template <typename E, typename O, typename M>
void ServerResourceBase<E, O, M>::Fill() {
    M* const model = M::Instance();
    m_watches.Clear();
    model->template EachElement<E>([this](const E& element) {
        if (std::shared_ptr<O> object = MakeObject(element.GetID())) {
            object->FillOGM();
            Add(object);
            Watch(element.GetID());
        }
    });
    // The previous subscription goes only after the new one stands.
    auto subscription =
        std::make_unique<basic_functions::model::ObserverReference<E>>(this, &model->template GetObservable<E>());
    m_observer_reference = std::move(subscription);
}

template <typename E, typename O, typename M>
void ServerResourceBase<E, O, M>::Watch(const std::string& id) {
    assert(plom::async::OnSharedQueueWorker() && "a model element watched off the queue's worker");
    if (const std::shared_ptr<E> element = M::Instance()->template Get<E>(id)) {
        m_watches.Watch(*element, [this](const std::string& changed) {
            HandOverChange(changed, PendingChanges::Presence::kUnchanged);
        });
    }
}

template <typename E, typename O, typename M>
void ServerResourceBase<E, O, M>::Init() {
    if (!RunOnWorker([this] { Fill(); }, kUntilUnhealthy)) {
        PLOM_LOG(plom::log::LogLevel::kError) << GetName() << ": queue unhealthy, not filled";
    }
}

template <typename E, typename O, typename M>
std::shared_ptr<::naro::ServerElement> ServerResourceBase<E, O, M>::MakeElement(const ara::rest::Uuid& uuid,
                                                                                const ara::rest::Uri& /*uri*/,
                                                                                std::string /*name*/) {
    PLOM_LOG(plom::log::LogLevel::kInfo) << " called for " << GetName();
    return O::Make(uuid);
}

template <typename E, typename O, typename M>
void ServerResourceBase<E, O, M>::AddElementCallback(const std::string& id) {
    PLOM_LOG(plom::log::LogLevel::kInfo) << " called for " << GetName() << " ID: " << id;
    if (ara::rest::Uuid::Parse(id)) {
        Watch(id);
    }
    HandOverChange(id, PendingChanges::Presence::kAdded);
}

template <typename E, typename O, typename M>
void ServerResourceBase<E, O, M>::UpdateElementCallback(const std::string& id) {
    PLOM_LOG(plom::log::LogLevel::kInfo) << " called for " << GetName() << " ID: " << id;
    HandOverChange(id, PendingChanges::Presence::kUnchanged);
}

template <typename E, typename O, typename M>
void ServerResourceBase<E, O, M>::RemoveElementCallback(const std::string& id) {
    PLOM_LOG(plom::log::LogLevel::kInfo) << " called for " << GetName() << " ID: " << id;
    m_watches.Forget(id);
    HandOverChange(id, PendingChanges::Presence::kRemoved);
}

template <typename E, typename O, typename M>
void ServerResourceBase<E, O, M>::HandOverChange(const std::string& id, PendingChanges::Presence presence) {
    plom::async::IDispatchQueue* const queue = plom::async::IDispatchQueue::SharedQueue();
    if (queue == nullptr) {
        return;
    }
    std::optional<ara::rest::Uuid> uuid;
    std::shared_ptr<const StoredRendering> rendering;
    if (presence == PendingChanges::Presence::kRemoved) {
        uuid = ara::rest::Uuid::Parse(id);
    } else if (const std::shared_ptr<O> scratch = MakeObject(id)) {
        uuid = scratch->GetUuid();
        rendering = scratch->RenderStored();
    }
    if (!uuid) {
        return;
    }
    const std::weak_ptr<::naro::BaseXObject> weak = weak_from_this();
    const std::shared_ptr<std::recursive_mutex> mutex = GetMutex();
    const std::uint64_t withdrawals = GetClearCount();
    const std::shared_ptr<PendingChanges::Hold> hold = m_pending->Record(*uuid, presence, rendering, withdrawals);
    queue->AfterSyncJob(
        [weak, mutex, withdrawals, hold] {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            // Held also where the job was handed back to a request thread, so
            // that the worker's jobs for this resource wait for it.
            const std::lock_guard<std::recursive_mutex> lock(*mutex);
            auto& resource = static_cast<ServerResourceBase&>(*std::static_pointer_cast<::naro::ServerResource>(self));
            // Withdrawn meanwhile (a handed-back job runs after its model step,
            // possibly after a reset began): the reload that follows a
            // withdrawal shows the model as it is then; an old change applied
            // afterwards would bring back what the reset removed.
            if (resource.GetClearCount() != withdrawals) {
                return;
            }
            resource.ApplyChange(hold->GetUuid(), hold->Latest());
        },
        mutex, plom::async::IDispatchQueue::kTreeUpdateRetries);
}

template <typename E, typename O, typename M>
void ServerResourceBase<E, O, M>::ApplyChange(const ara::rest::Uuid& uuid, const PendingChanges::Change& change) {
    if (change.presence == PendingChanges::Presence::kRemoved) {
        Remove(uuid);
        return;
    }
    std::shared_ptr<O> object;
    bool add = false;
    if (const std::shared_ptr<::naro::ServerElement> found = FindByUuid(uuid)) {
        object = std::dynamic_pointer_cast<O>(found);
        if (!object) {
            PLOM_LOG(plom::log::LogLevel::kError) << GetName() << ": Not an Object we expected";
            return;
        }
    } else if (change.presence == PendingChanges::Presence::kAdded) {
        object = O::Make(uuid);
        add = object != nullptr;
    }
    if (!object) {
        return;  // an update of an element the collection does not hold
    }
    if (change.rendering) {
        object->ApplyStored(*change.rendering);
    }
    if (add) {
        Add(object);
    }
}

}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_NARO_SERVER_RESOURCE_H
