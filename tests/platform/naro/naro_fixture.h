/*
 * Test fixture for the naro router. TestTree builds a service "/S" with one collection "/S/items"
 * holding three CountingElement objects. Each element counts its update, remove and field-remove
 * callbacks and lets a test-set hook decide the outcome. CreatingResource adds a new element when
 * a POST targets the collection itself. Request fills a raw HttpRequest that tests pass straight
 * to the server or to Dispatch, with no socket involved.
 */
#ifndef TESTS_PLATFORM_NARO_NARO_FIXTURE_H
#define TESTS_PLATFORM_NARO_NARO_FIXTURE_H

#include "ara/rest/ogm/value.h"
#include "ara/rest/uri.h"
#include "ara/rest/uuid.h"
#include "naro/server.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace naro_test {

inline ara::rest::Uri MakeUri(const std::string& text) {
    return ara::rest::Uri::Builder(text).ToUri();
}

/// An element that counts its callbacks; each runs hook first when set.
class CountingElement : public naro::ServerElement {
public:
    // The UUID comes from MakeV5(key), and the URI is resource_path, a slash, then that UUID's
    // string; for key "a" this gives "/S/items/<uuid of a>". The stored "value" field is set to
    // the key. Each callback counts first and then defers to hook.
    CountingElement(const std::string& resource_path, const std::string& key)
        : naro::ServerElement(ara::rest::Uuid::MakeV5(key),
                              MakeUri(resource_path + "/" + ara::rest::Uuid::MakeV5(key).ToString()), "TestObject") {
        SetFieldValue("value", ara::rest::ogm::String(key));
        SetPreUpdateCallback([this](std::shared_ptr<naro::BaseXObject>, const ara::rest::ogm::Object& body,
                                    naro::ServerReply& reply) { return Run(updates, body, reply); });
        SetPreRemoveCallback([this](std::shared_ptr<naro::BaseXObject>, naro::ServerReply& reply) {
            // A whole-element remove carries no body, so the hook sees an empty Object.
            return Run(removes, ara::rest::ogm::Object(), reply);
        });
        SetPreRemoveFieldCallback([this](std::shared_ptr<naro::BaseXObject>, const ara::rest::ogm::Object& body,
                                         naro::ServerReply& reply) { return Run(field_removes, body, reply); });
    }

    // Used both as a request target and as the "Location" of a created element.
    std::string Path() const { return GetUri().ToString(false); }

    /// The stored object with "rendered": true, so a test sees who answered.
    ara::rest::Pointer<ara::rest::ogm::Object> ToOGM() const override {
        auto object = naro::ServerElement::ToOGM();
        object->AddField("rendered",
                         ara::rest::MakePointer<ara::rest::ogm::Bool>(ara::rest::GetDefaultAllocator(), true));
        return object;
    }

    // Counts both POST and PUT, since both go through the pre-update callback.
    std::atomic<int> updates{0};
    std::atomic<int> removes{0};
    std::atomic<int> field_removes{0};
    /// Decides a callback; the default accepts without answering.
    std::function<bool(const ara::rest::ogm::Object&, naro::ServerReply&)> hook;

private:
    // The counter is bumped before the hook runs, so a hook that refuses or throws is still
    // counted.
    bool Run(std::atomic<int>& counter, const ara::rest::ogm::Object& body, naro::ServerReply& reply) {
        ++counter;
        return hook ? hook(body, reply) : true;
    }
};

/// A collection whose POST makes a new element, answered 201 with its
/// "Location", as the system's collections do.
class CreatingResource : public naro::ServerResource {
public:
    using naro::ServerResource::ServerResource;

    ara::rest::Route::Upshot OnPost(const naro::ServerRequest& request, naro::ServerReply& reply,
                                    const ara::rest::Matches& matches) override {
        // A POST to "/S/items" yields two matches ("S", "items"), while an element path yields
        // three, so only the collection itself creates an element.
        if (matches.GetSize() != 2) {
            return naro::ServerResource::OnPost(request, reply, matches);
        }
        // The pre-increment makes the first key "new1", then "new2", and so on; such elements have
        // no hook, so they accept every callback.
        auto element = std::make_shared<CountingElement>("/S/items", "new" + std::to_string(++m_created));
        // The request body is applied before the element is added, so it is never listed without
        // its fields.
        element->Update(*request.GetObject().get());
        Add(element);
        reply.GetHeader().InsertField("Location", element->Path());
        reply.SendCreated();
        return ara::rest::Route::Upshot::kAccept;
    }
    // Without PUT and DELETE here, those methods on "/S/items" are answered 405.
    naro::Methods AllowedMethods(const naro::ServerRequest&) const override {
        return {ara::rest::RequestMethod::kGet, ara::rest::RequestMethod::kPost};
    }

private:
    std::atomic<int> m_created{0};
};

/// Service "/S" with resource "/S/items" of three elements "a", "b", "c".
struct TestTree {
    // The service advertises version 0.3.0, which GET "/S" renders as "0.3.0". The elements vector
    // keeps "a", "b", "c" in that order, so index 0 is "a".
    TestTree() {
        service = std::make_shared<naro::ServerService>(ara::rest::Uuid(), MakeUri("/S"), "S");
        service->SetVersions({naro::format::Version(0, 3, 0)});
        resource =
            std::make_shared<CreatingResource>(ara::rest::Uuid::MakeV5("/S/items"), MakeUri("/S/items"), "items");
        for (const char* key : {"a", "b", "c"}) {
            auto element = std::make_shared<CountingElement>("/S/items", key);
            resource->Add(element);
            elements.push_back(element);
        }
        service->Add(resource);
    }

    std::shared_ptr<naro::ServerService> service;
    std::shared_ptr<naro::ServerResource> resource;
    std::vector<std::shared_ptr<CountingElement>> elements;
};

// The body is empty unless given, which the tests use for whole-element DELETE and for GET.
inline naro::detail::HttpRequest Request(std::string method, std::string target, std::string body = std::string()) {
    naro::detail::HttpRequest request;
    request.method = std::move(method);
    request.target = std::move(target);
    request.body = std::move(body);
    return request;
}

}  // namespace naro_test

#endif  // TESTS_PLATFORM_NARO_NARO_FIXTURE_H
