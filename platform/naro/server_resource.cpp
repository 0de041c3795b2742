/*
 * Keeps a resource's elements in a list keyed by UUID and guarded by the container's recursive
 * mutex, and serves the collection. GET renders the resource's stored text with its elements
 * appended under "items". POST, PUT and DELETE go through ToElement to the element that the
 * route's third capture names, or are refused: 405 on the collection itself, 404 for an unknown or
 * deleted element. Add passes weak_from_this().lock() as the parent, which is empty unless the
 * resource is owned by a shared_ptr.
 */
#include "naro/server_resource.h"

#include "ara/rest/serialize/json_serializer.h"
#include "naro/library_log.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

namespace naro {

using ara::rest::Route;

ServerResource::ServerResource(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri, std::string name)
    : XObjectEndpoint(uuid, uri, std::move(name)), m_logger(GetLibraryLogger()) {}

ServerResource::~ServerResource() = default;

void ServerResource::Add(const std::shared_ptr<ServerElement>& element) {
    if (!element) {
        return;
    }
    element->SetParent(weak_from_this().lock());
    element->SetNew(false);
    const std::lock_guard<std::recursive_mutex> lock(*m_mutex);
    // Replacing in place keeps the element's position in the listing, so a re-added UUID does not
    // move to the end.
    const auto same = std::find_if(m_elements.begin(), m_elements.end(),
                                   [&](const auto& existing) { return existing->GetUuid() == element->GetUuid(); });
    if (same != m_elements.end()) {
        *same = element;
    } else {
        m_elements.push_back(element);
    }
}

bool ServerResource::Remove(const ara::rest::Uuid& uuid) {
    std::shared_ptr<ServerElement> removed;  // released after the mutex
    // Locals are destroyed in reverse order, so the guard unlocks first and any element destructor
    // runs without the mutex held.
    const std::lock_guard<std::recursive_mutex> lock(*m_mutex);
    const auto found = std::find_if(m_elements.begin(), m_elements.end(),
                                    [&](const auto& element) { return element->GetUuid() == uuid; });
    if (found == m_elements.end()) {
        return false;
    }
    removed = std::move(*found);
    m_elements.erase(found);
    return true;
}

std::shared_ptr<ServerElement> ServerResource::Target(const ara::rest::Matches& matches) const {
    const auto& captures = matches.GetCaptures();
    // The third capture is looked up as the UUID text; any other capture count finds no element.
    if (captures.size() != 3) {
        return nullptr;
    }
    auto element = FindByUuid(captures[2]);
    // A deleted element still in the list is treated as absent, so a write to it answers 404.
    if (element && element->IsDeleted()) {
        return nullptr;
    }
    return element;
}

Route::Upshot ServerResource::OnPost(const ServerRequest& request, ServerReply& reply,
                                     const ara::rest::Matches& matches) {
    return ToElement(&XObjectEndpoint::OnPost, request, reply, matches);
}

Route::Upshot ServerResource::OnPut(const ServerRequest& request, ServerReply& reply,
                                    const ara::rest::Matches& matches) {
    return ToElement(&XObjectEndpoint::OnPut, request, reply, matches);
}

Route::Upshot ServerResource::OnDelete(const ServerRequest& request, ServerReply& reply,
                                       const ara::rest::Matches& matches) {
    return ToElement(&XObjectEndpoint::OnDelete, request, reply, matches);
}

Route::Upshot ServerResource::ToElement(Handler handler, const ServerRequest& request, ServerReply& reply,
                                        const ara::rest::Matches& matches) {
    // Fewer than three matches means the path named the collection itself, which takes only GET.
    if (matches.GetSize() < 3) {
        SendMethodNotAllowed(reply, AllowedMethods(request));
        return Route::Upshot::kAccept;
    }
    if (auto element = Target(matches)) {
        // Calling through a pointer to a virtual member dispatches to the element's own override
        // of the handler.
        return ((*element).*handler)(request, reply, matches);
    }
    reply.SendError(text::kNotFound, 404);
    return Route::Upshot::kAccept;
}

Methods ServerResource::AllowedMethods(const ServerRequest&) const {
    return {ara::rest::RequestMethod::kGet};
}

std::string ServerResource::RenderJson(const ServerRequest& request) const {
    // Written from the stored texts: no copy of the objects.
    const ara::rest::serialize::JSONSerializer serializer;
    // An "$expand" of 1 or more renders each element through ToOGM; otherwise its stored text is
    // used as it is.
    const bool expand = ExpandLevel(request.GetHeader().GetUri()) >= 1;
    const auto own = GetOGMText();
    std::vector<std::shared_ptr<const std::string>> items;
    // 11 is the 10 characters of ,"items":[ plus "]}", minus the dropped closing "}". For example,
    // {"a":1} (7 characters) reserves 18 before items, and each item adds its size plus one for a
    // comma.
    std::size_t size = own->size() + 11;         // ,"items":[ ]}
    for (const auto& element : GetElements()) {  // rendered without the mutex
        // Deleted elements are left out of the listing, matching Target's refusal of them.
        if (element->IsDeleted()) {
            continue;
        }
        std::shared_ptr<const std::string> item;
        if (!expand) {
            item = element->GetOGMText();
        } else if (const auto rendered = element->ToOGM()) {
            item = std::make_shared<const std::string>(serializer.Serialize(*rendered));
        }
        if (item) {
            size += item->size() + 1;
            items.push_back(std::move(item));
        }
    }
    std::string text;
    text.reserve(size);
    // Needs a non-empty stored text ending in "}"; everything except its last character is copied.
    text.append(*own, 0, own->size() - 1);  // without "}"
    // Only an empty object leaves just "{", which gets no comma: "{}" becomes {"items":[...]}
    // while {"a":1} becomes {"a":1,"items":[...]}.
    text += text.size() > 1 ? ",\"items\":[" : "\"items\":[";
    bool first = true;
    for (const auto& item : items) {
        if (!first) {
            text += ',';
        }
        first = false;
        text += *item;
    }
    text += "]}";
    return text;
}

// Reads the leading decimal number of "$expand" with strtol, so "2x" gives 2. An empty value, "x",
// an overflow, or a value outside -32768 to 32767 gives 0.
int ExpandLevel(const ara::rest::Uri& uri) {
    if (!uri.HasQuery() || !uri.GetQuery().HasKey("$expand")) {
        return 0;
    }
    const std::string& value = uri.GetQuery().GetValue("$expand");
    char* end = nullptr;
    // errno is cleared so that an ERANGE from this call is not confused with a leftover value.
    errno = 0;
    const long level = std::strtol(value.c_str(), &end, 10);
    if (end == value.c_str() || errno != 0 || level < -32768 || level > 32767) {
        return 0;
    }
    return static_cast<int>(level);
}

}  // namespace naro
