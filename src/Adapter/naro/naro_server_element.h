#ifndef ADAPTER_NARO_NARO_SERVER_ELEMENT_H
#define ADAPTER_NARO_NARO_SERVER_ELEMENT_H

#include "Adapter/naro/naro_error.h"
#include "Adapter/naro/naro_session.h"
#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/validator.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/model/error_code.h"
#include "BasicFunctions/model/observer_callback.h"
#include "ara/rest/allocator.h"
#include "ara/rest/exceptions.h"
#include "ara/rest/ogm/object.h"
#include "ara/rest/ogm/value.h"
#include "ara/rest/route.h"
#include "ara/rest/serialize/json_serializer.h"
#include "ara/rest/uri.h"
#include "ara/rest/uuid.h"
#include "async/dispatch_queue.h"
#include "logger.h"
#include "naro/server_element.h"
#include "naro/server_reply.h"
#include "naro/server_request.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace adapter {
namespace naro {

/// The flags of one field in an object class's requirement table.
class ParamRequirementFlags {
public:
    enum Flag : std::uint8_t {
        RequiredOnAdd = 1,
        RequiredOnUpdate = 2,
        ForbiddenOnAdd = 8,
        ForbiddenOnUpdate = 16,
        NotRemovable = 64,
    };

    // Implicit: table entries are written as flag combinations.
    constexpr ParamRequirementFlags(unsigned flags = 0) noexcept : m_flags(static_cast<std::uint8_t>(flags)) {}

    constexpr bool Has(unsigned mask) const noexcept { return (m_flags & mask) != 0; }
    constexpr std::uint8_t GetFlags() const noexcept { return m_flags; }

private:
    std::uint8_t m_flags;
};

/// Runs job on the shared queue and waits for it. False when the job did not
/// run (no queue installed, or the queue refused or dropped it).
bool RunModelJob(const std::function<void()>& job, const char* file, int line);

/// The "$expand" level of the calling thread's request: 0 without a request,
/// without "$expand", or when its value is no 16-bit decimal number (logged).
std::int16_t RequestedExpandLevel();

/// The field named by a failed typed lookup ("Field '<name>' ..."), empty
/// when the text names none.
std::string FieldOfFailedLookup(const std::exception& failure);

/// Where a change of the model may be read, a level-0 rendering of one model
/// element for the stored object. Renderings are numbered in the order in
/// which they are taken, so that an older one never replaces a newer.
struct StoredRendering {
    bool found{false};
    ara::rest::Pointer<ara::rest::ogm::Object> object;
    std::vector<std::string> unset;
    std::uint64_t number{0};

    static std::uint64_t NextNumber() noexcept;
};

/// The JSON texts that GETs of one element answered, one per "$expand"
/// level, each good while no queue job that may change the model has
/// finished since it was rendered. Keeps a few levels: a client asking for
/// many drops the older ones.
class RenderedTexts {
public:
    static constexpr std::size_t kLevels = 4;

    /// The text of level, when still good.
    std::shared_ptr<const std::string> Find(std::int16_t level) const;
    /// Keeps text as level's, rendered when `ChangingJobsFinished()` read
    /// changes; passed over when it is no longer good.
    void Keep(std::int16_t level, std::uint64_t changes, std::string text);

private:
    struct Text {
        std::uint64_t changes;
        std::shared_ptr<const std::string> text;
    };
    mutable std::mutex m_mutex;
    std::unordered_map<std::int16_t, Text> m_texts;  // guarded by m_mutex
};

/// The REST element of one model element of type E in model M: registers the
/// write and delete callbacks, checks request fields against the object
/// class's table and does every model step as one job on the shared queue.
template <typename E, typename M>
class ServerElementBase : public ::naro::ServerElement, public RequestHandler {
public:
    using ParamRequirement = ParamRequirementFlags;
    using FieldRequirements = std::unordered_map<std::string, ParamRequirement>;
    /// The element built from a request (empty when refused) and the error code.
    using RequestElement = std::tuple<std::unique_ptr<E>, std::uint32_t>;
    using Result = std::tuple<bool, std::uint32_t>;

    ServerElementBase(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri, const std::string& name);
    ~ServerElementBase() override = default;
    ServerElementBase(const ServerElementBase&) = delete;
    ServerElementBase& operator=(const ServerElementBase&) = delete;

    /// The model element rendered at the request's "$expand" level, on the queue.
    ara::rest::Pointer<ara::rest::ogm::Object> ToOGM() const override;
    /// ToOGM's text; repeated GETs of an unchanged model reuse it.
    std::string RenderJson(const ::naro::ServerRequest& request) const override;
    ara::rest::Route::Upshot OnGet(const ::naro::ServerRequest& request, ::naro::ServerReply& reply,
                                   const ara::rest::Matches& matches) override;

    virtual const FieldRequirements& GetFieldRequirements() const = 0;
    virtual RequestElement BasicElementFromRequest(const ara::rest::ogm::Object& request) const = 0;
    /// Appends the element's set properties; returns the names of the unset ones.
    virtual std::vector<std::string> AssignToOGM(const E& element, ara::rest::ogm::Object& object,
                                                 std::int16_t level) const = 0;
    virtual Result AddBasicElement(const E& element) = 0;
    virtual Result UpdateBasicElement(const E& element) = 0;
    /// True when the model took the write; false when refused and answered.
    virtual bool PreUpsertCallback(const ara::rest::ogm::Object& request, ::naro::ServerReply& reply);
    virtual bool PreRemoveCallback(::naro::ServerReply& reply) = 0;
    /// True when the properties were cleared (the library answers); false when
    /// refused and answered.
    virtual bool PreRemoveFieldCallback(const ara::rest::ogm::Object& request, ::naro::ServerReply& reply);
    /// The refusal of a field delete that the model element decides (its
    /// resource, reason 13 and the property), or 0 when the properties may be
    /// cleared. Runs in the model job; by default nothing is refused.
    virtual std::uint32_t RefuseClear(const E& /*element*/,
                                      const std::vector<typename E::Property>& /*properties*/) const {
        return 0;
    }

    /// Refreshes the stored object from the model element. Only where the
    /// model cannot change meanwhile (the queue's worker).
    void FillOGM() noexcept;
    /// The reading half of FillOGM.
    std::shared_ptr<StoredRendering> RenderStored() const;
    /// The writing half of FillOGM; safe on any thread. A rendering older
    /// than the one applied last is passed over.
    void ApplyStored(const StoredRendering& rendering) noexcept;

protected:
    /// The model element of this REST element, or none.
    std::shared_ptr<E> FindModelElement() const { return M::Instance()->template Get<E>(GetUuid().ToString()); }

    /// Takes over the set properties of element into the model's element of
    /// the same id, after the type's validation, and notifies an update.
    static Result UpdateModelElement(const E& element);

    /// Runs a model step, turning a failed typed lookup of a client field into
    /// reason 7 with the field's property where the table names it.
    void GuardedModelStep(const std::function<void()>& step, std::uint32_t& code) const;

    std::mutex m_mutex;

private:
    struct Rendering {
        ara::rest::Pointer<ara::rest::ogm::Object> object;
        bool reusable{false};      // the model element rendered by a reading job
        std::uint64_t changes{0};  // ChangingJobsFinished() then
    };
    Rendering Render(std::int16_t level) const;

    std::uint64_t m_applied_rendering{0};  // guarded by m_mutex
    mutable RenderedTexts m_texts;
};

/// Creates, updates and deletes.
template <typename E, typename M>
class ServerElement : public ServerElementBase<E, M> {
public:
    using ServerElementBase<E, M>::ServerElementBase;
    using typename ServerElementBase<E, M>::Result;

    Result AddBasicElement(const E& element) override { return M::Instance()->template Add<E>(element); }
    Result UpdateBasicElement(const E& element) override { return this->UpdateModelElement(element); }
    bool PreRemoveCallback(::naro::ServerReply& reply) override;
};

/// Exists from the start: updated and fields removed, never created or deleted.
template <typename E, typename M>
class ServerElementUpdateOnly : public ServerElementBase<E, M> {
public:
    using ServerElementBase<E, M>::ServerElementBase;
    using typename ServerElementBase<E, M>::Result;

    Result AddBasicElement(const E& /*element*/) override { return Result{false, Refusal()}; }
    Result UpdateBasicElement(const E& element) override { return this->UpdateModelElement(element); }
    bool PreRemoveCallback(::naro::ServerReply& reply) override {
        SendError(reply, Refusal());
        return false;
    }

private:
    static std::uint32_t Refusal() {
        return basic_functions::error_code::Builder() << basic_functions::error_code::Reason::ResourceUpdateonly;
    }
};

/// Written by the system only: every write and delete is refused.
template <typename E, typename M>
class ServerElementReadOnly : public ServerElementBase<E, M> {
public:
    using ServerElementBase<E, M>::ServerElementBase;
    using typename ServerElementBase<E, M>::Result;
    using typename ServerElementBase<E, M>::RequestElement;

    RequestElement BasicElementFromRequest(const ara::rest::ogm::Object& /*request*/) const override {
        return RequestElement{nullptr, Refusal()};
    }
    Result AddBasicElement(const E& /*element*/) override { return Result{false, Refusal()}; }
    Result UpdateBasicElement(const E& /*element*/) override { return Result{false, Refusal()}; }
    bool PreUpsertCallback(const ara::rest::ogm::Object& /*request*/, ::naro::ServerReply& reply) override {
        return Refuse(reply);
    }
    bool PreRemoveCallback(::naro::ServerReply& reply) override { return Refuse(reply); }
    bool PreRemoveFieldCallback(const ara::rest::ogm::Object& /*request*/, ::naro::ServerReply& reply) override {
        return Refuse(reply);
    }
    /// Only read: its writes are answered 409, other methods 405 naming GET.
    ::naro::Methods AllowedMethods(const ::naro::ServerRequest& /*request*/) const override {
        return {ara::rest::RequestMethod::kGet};
    }

private:
    static std::uint32_t Refusal() {
        return basic_functions::error_code::Builder() << basic_functions::error_code::Reason::ResourceReadonly;
    }
    static bool Refuse(::naro::ServerReply& reply) {
        SendError(reply, Refusal());
        return false;
    }
};

// ---------------------------------------------------------------------------

template <typename E, typename M>
ServerElementBase<E, M>::ServerElementBase(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri,
                                           const std::string& name)
    : ::naro::ServerElement(uuid, uri, name) {
    // The callbacks live in this object, so its address stays valid for them.
    SetPreAddCallback([this](std::shared_ptr<::naro::BaseXObject>, const ara::rest::ogm::Object& request,
                             ::naro::ServerReply& reply) { return PreUpsertCallback(request, reply); });
    SetPreUpdateCallback([this](std::shared_ptr<::naro::BaseXObject>, const ara::rest::ogm::Object& request,
                                ::naro::ServerReply& reply) { return PreUpsertCallback(request, reply); });
    SetPreRemoveCallback(
        [this](std::shared_ptr<::naro::BaseXObject>, ::naro::ServerReply& reply) { return PreRemoveCallback(reply); });
    SetPreRemoveFieldCallback([this](std::shared_ptr<::naro::BaseXObject>, const ara::rest::ogm::Object& request,
                                     ::naro::ServerReply& reply) { return PreRemoveFieldCallback(request, reply); });
}

template <typename E, typename M>
void ServerElementBase<E, M>::GuardedModelStep(const std::function<void()>& step, std::uint32_t& code) const {
    using basic_functions::error_code::Builder;
    using basic_functions::error_code::Reason;
    try {
        step();
    } catch (const ara::rest::DataModelException& failure) {
        // A client field of another JSON type than the object class reads.
        const std::string field = FieldOfFailedLookup(failure);
        const auto& table = GetFieldRequirements();
        const auto property =
            table.count(field) != 0 ? static_cast<unsigned char>(E::FromString(field)) : static_cast<unsigned char>(0);
        code = Builder() << E::ErrorType() << Reason::InvalidValue << property;
        PLOM_LOG(plom::log::LogLevel::kError) << GetName() << ": " << failure.what();
    }
}

template <typename E, typename M>
bool ServerElementBase<E, M>::PreUpsertCallback(const ara::rest::ogm::Object& request, ::naro::ServerReply& reply) {
    using basic_functions::error_code::Builder;
    using basic_functions::error_code::Domain;
    using basic_functions::error_code::Reason;
    const bool is_new = IsNew();
    const unsigned required = is_new ? ParamRequirement::RequiredOnAdd : ParamRequirement::RequiredOnUpdate;
    const unsigned forbidden = is_new ? ParamRequirement::ForbiddenOnAdd : ParamRequirement::ForbiddenOnUpdate;
    const FieldRequirements& table = GetFieldRequirements();

    std::uint32_t code = 0;
    bool refused = false;
    for (const auto& field : request.GetFields()) {
        const auto entry = table.find(field.GetName());
        if (entry == table.end() || entry->second.Has(forbidden)) {
            code = Builder() << Reason::ParameterForbidden << E::ErrorType();
            refused = true;
            break;
        }
    }
    if (!refused) {
        for (const auto& entry : table) {
            if (entry.second.Has(required) && !request.HasField(entry.first)) {
                code = Builder() << Reason::ParameterMissing << E::ErrorType();
                refused = true;
                break;
            }
        }
    }
    if (!refused) {
        PLOM_LOG(plom::log::LogLevel::kInfo) << GetName();
        std::unique_ptr<E> request_element;
        bool accepted = false;
        RunModelJob(
            [&] {
                GuardedModelStep(
                    [&] {
                        // Withdrawn from the tree after the library looked (a reset):
                        // never added again under its old id.
                        if (IsDeleted()) {
                            code = Builder() << E::ErrorType() << Reason::ElementNotFound;
                            return;
                        }
                        RequestElement made = BasicElementFromRequest(request);
                        request_element = std::move(std::get<0>(made));
                        code = std::get<1>(made);
                        if (!request_element) {
                            return;
                        }
                        // The mode of the field check: an element of the tree is never added.
                        const Result result =
                            is_new ? AddBasicElement(*request_element) : UpdateBasicElement(*request_element);
                        accepted = std::get<0>(result);
                        code = std::get<1>(result);
                    },
                    code);
            },
            __FILE__, __LINE__);
        request_element.reset();
        if (accepted) {
            PLOM_LOG(plom::log::LogLevel::kInfo) << GetName() << ": accepted";
            return true;
        }
    }
    const Domain domain = IsNew() && !IsDeleted() ? Domain::Add : Domain::Update;
    SendError(reply, Builder(code) << domain);
    PLOM_LOG(plom::log::LogLevel::kInfo) << GetName() << ": SendError";
    return false;
}

template <typename E, typename M>
typename ServerElementBase<E, M>::Result ServerElementBase<E, M>::UpdateModelElement(const E& element) {
    using basic_functions::error_code::Builder;
    using basic_functions::error_code::Reason;
    namespace cme = basic_functions::charging_management_extended_model;
    M* const model = M::Instance();
    const std::string id = element.GetID();
    const std::shared_ptr<E> stored = model->template Get<E>(id);
    if (!stored) {
        return Result{false, Builder() << E::ErrorType() << Reason::ElementNotFound};
    }
    std::uint32_t validated = 0;
    if constexpr (std::is_same_v<E, cme::ChargingProfileElement> || std::is_same_v<E, cme::ChargingTimerElement>) {
        // No rule set of its own for updates: the rules for new elements.
        const auto result = cme::Validator::Add(element);
        if (!std::get<0>(result)) {
            return Result{false, std::get<1>(result)};
        }
        validated = std::get<1>(result);
    } else if constexpr (std::is_same_v<E, cme::ValueControlElement> ||
                         std::is_same_v<E, cme::PreferredChargingTimeElement>) {
        const auto result = cme::Validator::Update(*stored, element);
        if (!std::get<0>(result)) {
            return Result{false, std::get<1>(result)};
        }
        validated = std::get<1>(result);
    }
    if (!stored->Update(element)) {
        return Result{false, Builder(validated) << E::ErrorType() << Reason::UpdateFailed};
    }
    model->template NotifyObservers<E>(basic_functions::model::ObserverCallback::Update, id);
    return Result{true, validated};
}

template <typename E, typename M>
bool ServerElement<E, M>::PreRemoveCallback(::naro::ServerReply& reply) {
    using basic_functions::error_code::Builder;
    using basic_functions::error_code::Domain;
    PLOM_LOG(plom::log::LogLevel::kInfo) << "called for " << this->GetName();
    bool success = false;
    std::uint32_t code = 0;
    const std::string id = this->GetUuid().ToString();
    PLOM_LOG(plom::log::LogLevel::kInfo) << " PreRemoveCallback";
    RunModelJob(
        [&] {
            this->GuardedModelStep(
                [&] {
                    const auto result = M::Instance()->template Remove<E>(id);
                    success = std::get<0>(result);
                    code = std::get<1>(result);
                },
                code);
        },
        __FILE__, __LINE__);
    if (success) {
        reply.SendSuccess();
    } else {
        SendError(reply, Builder(code) << Domain::Remove << E::ErrorType());
    }
    PLOM_LOG(plom::log::LogLevel::kInfo) << this->GetName() << "(" << id << ")"
                                         << (success ? ": accepted" : ": not accepted");
    return success;
}

template <typename E, typename M>
bool ServerElementBase<E, M>::PreRemoveFieldCallback(const ara::rest::ogm::Object& request,
                                                     ::naro::ServerReply& reply) {
    using basic_functions::error_code::Builder;
    using basic_functions::error_code::Reason;
    PLOM_LOG(plom::log::LogLevel::kInfo) << "called for " << GetName();
    const FieldRequirements& table = GetFieldRequirements();
    for (const auto& field : request.GetFields()) {
        const auto entry = table.find(field.GetName());
        if (entry == table.end()) {
            SendError(reply, Builder() << E::ErrorType() << Reason::ParameterForbidden);
            return false;
        }
        if (entry->second.Has(ParamRequirement::NotRemovable)) {
            // A field that a create must carry is refused without its
            // property, as clients have always matched it; one that only the
            // system sets is named.
            Builder refusal;
            refusal << E::ErrorType() << Reason::ParameterForbidden;
            if (!entry->second.Has(ParamRequirement::RequiredOnAdd)) {
                refusal << static_cast<unsigned char>(E::FromString(entry->first));
            }
            SendError(reply, refusal);
            return false;
        }
    }
    std::vector<typename E::Property> properties;
    properties.reserve(request.GetSize());
    for (const auto& field : request.GetFields()) {
        properties.push_back(E::FromString(field.GetName()));
    }
    PLOM_LOG(plom::log::LogLevel::kInfo) << GetName();
    bool success = false;
    std::uint32_t code = 0;
    RunModelJob(
        [&] {
            GuardedModelStep(
                [&] {
                    const std::string id = GetUuid().ToString();
                    const std::shared_ptr<E> element = M::Instance()->template Get<E>(id);
                    if (!element) {
                        code = Builder() << E::ErrorType() << Reason::ElementNotFound;
                        return;
                    }
                    code = RefuseClear(*element, properties);
                    if (code != 0) {
                        return;
                    }
                    element->BeginUpdate();
                    for (const auto property : properties) {
                        element->ClearProperty(property);
                    }
                    element->FinishUpdate();
                    M::Instance()->template NotifyObservers<E>(basic_functions::model::ObserverCallback::Update, id);
                    success = true;
                    code = 0;
                },
                code);
        },
        __FILE__, __LINE__);
    if (!success) {
        SendError(reply, code);
    }
    return success;
}

template <typename E, typename M>
ara::rest::Route::Upshot ServerElementBase<E, M>::OnGet(const ::naro::ServerRequest& request,
                                                        ::naro::ServerReply& reply, const ara::rest::Matches& matches) {
    return OnRequest(request, reply, matches,
                     [this](const ::naro::ServerRequest& in, ::naro::ServerReply& out, const ara::rest::Matches& m) {
                         return ::naro::ServerElement::OnGet(in, out, m);
                     });
}

template <typename E, typename M>
ara::rest::Pointer<ara::rest::ogm::Object> ServerElementBase<E, M>::ToOGM() const {
    return Render(RequestedExpandLevel()).object;
}

template <typename E, typename M>
std::string ServerElementBase<E, M>::RenderJson(const ::naro::ServerRequest& /*request*/) const {
    const std::int16_t level = RequestedExpandLevel();
    if (const auto text = m_texts.Find(level)) {
        PLOM_LOG(plom::log::LogLevel::kInfo) << GetName();
        return *text;
    }
    Rendering rendering = Render(level);
    if (!rendering.object) {
        throw std::bad_alloc();
    }
    std::string text = ara::rest::serialize::JSONSerializer().Serialize(*rendering.object);
    if (rendering.reusable) {
        m_texts.Keep(level, rendering.changes, text);
    }
    return text;
}

template <typename E, typename M>
typename ServerElementBase<E, M>::Rendering ServerElementBase<E, M>::Render(std::int16_t level) const {
    namespace ogm = ara::rest::ogm;
    ara::rest::Allocator* const allocator = ara::rest::GetDefaultAllocator();
    Rendering rendering;
    rendering.object = ara::rest::MakePointer<ogm::Object>(allocator);
    auto& object = rendering.object;
    const std::string uuid = GetUuid().ToString();
    if (object) {
        object->AddField("id", ara::rest::MakePointer<ogm::String>(allocator, uuid));
        object->AddField("name", ara::rest::MakePointer<ogm::String>(allocator, GetName()));
        object->AddField("uri", ara::rest::MakePointer<ogm::String>(allocator, GetUri().ToString(false)));
    }
    PLOM_LOG(plom::log::LogLevel::kInfo) << GetName();
    bool found = false;
    std::exception_ptr failure;
    RunModelJob(
        [&] {
            try {
                if (const std::shared_ptr<E> element = FindModelElement()) {
                    found = true;
                    if (object) {
                        AssignToOGM(*element, *object, level);
                        rendering.changes = plom::async::ChangingJobsFinished();
                        rendering.reusable = plom::async::JobOnlyReads();
                    }
                }
            } catch (...) {
                // Raised again on the request's thread, not on the worker.
                failure = std::current_exception();
            }
        },
        __FILE__, __LINE__);
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (!found) {
        PLOM_LOG(plom::log::LogLevel::kInfo)
            << GetName() << ": element (" << uuid << ") null? (" << !found << ") ogm null? (" << !object << ")";
    }
    return rendering;
}

template <typename E, typename M>
std::shared_ptr<StoredRendering> ServerElementBase<E, M>::RenderStored() const {
    const std::string uuid = GetUuid().ToString();
    // Debug: every time sample of the vehicle renders every timer and
    // preferred time again.
    PLOM_LOG(plom::log::LogLevel::kDebug) << " called for " << GetName() << " ID: " << uuid;
    auto rendering = std::make_shared<StoredRendering>();
    rendering->number = StoredRendering::NextNumber();
    const std::shared_ptr<E> element = FindModelElement();
    if (!element) {
        return rendering;
    }
    rendering->object = ara::rest::MakePointer<ara::rest::ogm::Object>(ara::rest::GetDefaultAllocator());
    if (!rendering->object) {
        throw std::bad_alloc();
    }
    rendering->found = true;
    rendering->unset = AssignToOGM(*element, *rendering->object, 0);
    // A set reference without its element is neither written nor listed:
    // every field of the table that the rendering lacks goes as well.
    for (const auto& entry : GetFieldRequirements()) {
        if (!rendering->object->HasField(entry.first) &&
            std::find(rendering->unset.begin(), rendering->unset.end(), entry.first) == rendering->unset.end()) {
            rendering->unset.push_back(entry.first);
        }
    }
    return rendering;
}

template <typename E, typename M>
void ServerElementBase<E, M>::ApplyStored(const StoredRendering& rendering) noexcept {
    if (!rendering.found) {
        PLOM_LOG(plom::log::LogLevel::kInfo) << GetName() << ": element (" << GetUuid().ToString() << ") null";
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (rendering.number < m_applied_rendering) {
            return;
        }
        m_applied_rendering = rendering.number;
        const auto transaction = BeginTransaction(false);
        Update(*rendering.object);
        for (const auto& name : rendering.unset) {
            if (HasField(name)) {
                RemoveField(name);
            }
        }
        transaction->Commit();
    }
    PLOM_LOG(plom::log::LogLevel::kVerbose) << GetName() << " address of xObject: " << static_cast<const void*>(this);
    PLOM_LOG(plom::log::LogLevel::kVerbose) << GetName() << " address of OGM: " << GetOGM().get();
}

template <typename E, typename M>
void ServerElementBase<E, M>::FillOGM() noexcept {
    assert(plom::async::OnSharedQueueWorker() && "a stored object filled off the queue's worker");
    ApplyStored(*RenderStored());
}

}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_NARO_SERVER_ELEMENT_H
