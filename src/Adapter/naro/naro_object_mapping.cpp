/*
 * Non-template helpers behind the field mapping. They include a walk that gathers every string
 * from a request value, the path split used to resolve references, and appenders that each add one
 * typed field or array to an object. Nodes come from MakeNode, so a failed allocation surfaces as
 * std::bad_alloc.
 */
#include "Adapter/naro/naro_object_mapping.h"

namespace adapter {
namespace naro {
namespace mapping {

namespace ogm = ara::rest::ogm;

std::vector<std::string> CollectStrings(const ogm::Value& value) {
    std::vector<std::string> texts;
    // Each entry is a container and the index of its next child.
    std::vector<std::pair<const ogm::Value*, std::size_t>> pending;
    // Strings are taken at once, arrays and objects are pushed with child index 0, and all other
    // kinds are dropped.
    const auto visit = [&texts, &pending](const ogm::Value& node) {
        if (const auto* text = node.As<ogm::String>()) {
            texts.push_back(text->GetValue());
        } else if (node.GetKind() == ogm::Value::Kind::kArray || node.GetKind() == ogm::Value::Kind::kObject) {
            pending.emplace_back(&node, 0);
        }
    };
    visit(value);
    // The top container yields its next child, or is popped when it has none left. For ["a",
    // ["b"], "c"], the inner array is pushed above the outer one, so "b" comes out before "c" and
    // the result is a, b, c.
    while (!pending.empty()) {
        auto& [container, next] = pending.back();
        const ogm::Value* child = nullptr;
        if (const auto* array = container->As<ogm::Array>()) {
            if (next < array->GetSize()) {
                child = &array->GetValue(next);
            }
        } else if (const auto* object = container->As<ogm::Object>()) {
            if (next < object->GetSize()) {
                child = &object->GetFields()[next].GetValue();
            }
        }
        // A null child means the container's children are used up.
        if (child == nullptr) {
            pending.pop_back();
            continue;
        }
        ++next;
        visit(*child);  // may grow pending: container and next are not used after this
    }
    return texts;
}

std::string LastSegment(const std::string& text) {
    const std::size_t slash = text.rfind('/');
    // "/ChargingManagementExtended/switchControls/abc" gives "abc"; a trailing "/" gives an empty
    // text.
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

void AppendString(ogm::Object& object, const std::string& name, const std::string& value) {
    object.AddField(name, MakeNode<ogm::String>(value));
}

void AppendInt(ogm::Object& object, const std::string& name, std::int64_t value) {
    object.AddField(name, MakeNode<ogm::Int>(value));
}

void AppendReal(ogm::Object& object, const std::string& name, double value) {
    object.AddField(name, MakeNode<ogm::Real>(value));
}

void AppendBool(ogm::Object& object, const std::string& name, bool value) {
    object.AddField(name, MakeNode<ogm::Bool>(value));
}

void AppendStringArray(ogm::Object& object, const std::string& name, const std::vector<std::string>& values) {
    // The array is filled before AddField, so a bad_alloc partway leaves the object without this
    // field. An empty list still adds an empty array.
    auto array = MakeNode<ogm::Array>();
    for (const std::string& value : values) {
        array->Append(MakeNode<ogm::String>(value));
    }
    object.AddField(name, std::move(array));
}

void AppendIntArray(ogm::Object& object, const std::string& name, const std::vector<std::int64_t>& values) {
    // Same build order as the string array: an empty list yields an empty array field, and a
    // failed allocation adds nothing.
    auto array = MakeNode<ogm::Array>();
    for (const std::int64_t value : values) {
        array->Append(MakeNode<ogm::Int>(value));
    }
    object.AddField(name, std::move(array));
}

}  // namespace mapping
}  // namespace naro
}  // namespace adapter
