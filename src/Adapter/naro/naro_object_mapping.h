#ifndef ADAPTER_NARO_NARO_OBJECT_MAPPING_H
#define ADAPTER_NARO_NARO_OBJECT_MAPPING_H

#include "BasicFunctions/model/error_code.h"
#include "ara/rest/allocator.h"
#include "ara/rest/ogm/array.h"
#include "ara/rest/ogm/object.h"
#include "ara/rest/ogm/value.h"
#include "ara/rest/uuid.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// The building blocks of the object classes' field mappings: a table of
// field writers per class for reads, a table of field readers per class for
// writes, and the walk that collects the texts of a client's array.
namespace adapter {
namespace naro {
namespace mapping {

/// Every string inside value, depth first: an array's values in order, an
/// object's fields in order; numbers, booleans and null are passed over.
/// Walks without recursion, so no nesting can exhaust the stack.
std::vector<std::string> CollectStrings(const ara::rest::ogm::Value& value);

/// The text after the last "/"; the whole text when it holds none.
std::string LastSegment(const std::string& text);

void AppendString(ara::rest::ogm::Object& object, const std::string& name, const std::string& value);
void AppendInt(ara::rest::ogm::Object& object, const std::string& name, std::int64_t value);
void AppendReal(ara::rest::ogm::Object& object, const std::string& name, double value);
void AppendBool(ara::rest::ogm::Object& object, const std::string& name, bool value);
void AppendStringArray(ara::rest::ogm::Object& object, const std::string& name, const std::vector<std::string>& values);
void AppendIntArray(ara::rest::ogm::Object& object, const std::string& name, const std::vector<std::int64_t>& values);

/// A node from the default allocator; std::bad_alloc when it has no memory.
template <typename T, typename... Args>
ara::rest::Pointer<T> MakeNode(Args&&... args) {
    ara::rest::Pointer<T> node =
        ara::rest::MakePointer<T>(ara::rest::GetDefaultAllocator(), std::forward<Args>(args)...);
    if (!node) {
        throw std::bad_alloc();
    }
    return node;
}

/// The reference form of the object class O for referenced, filled with its
/// fields while level is 1 or more (one level less for those fields).
template <typename O, typename R>
ara::rest::Pointer<ara::rest::ogm::Object> MakeReference(const R& referenced, std::int16_t level) {
    ara::rest::Pointer<ara::rest::ogm::Object> reference = O::MakeOGM(referenced.GetID());
    if (!reference) {
        throw std::bad_alloc();
    }
    if (level >= 1) {
        O::StaticAssignToOGM(referenced, *reference, static_cast<std::int16_t>(level - 1));
    }
    return reference;
}

/// A single reference; no field without a referenced element.
template <typename O, typename R>
void AppendReference(ara::rest::ogm::Object& object, const std::string& name, const std::shared_ptr<R>& referenced,
                     std::int16_t level) {
    if (referenced) {
        object.AddField(name, MakeReference<O>(*referenced, level));
    }
}

/// A list of references, in list order.
template <typename O, typename R>
void AppendReferences(ara::rest::ogm::Object& object, const std::string& name,
                      const std::vector<std::shared_ptr<R>>& referenced, std::int16_t level) {
    auto array = MakeNode<ara::rest::ogm::Array>();
    for (const std::shared_ptr<R>& element : referenced) {
        if (element) {
            array->Append(MakeReference<O>(*element, level));
        }
    }
    object.AddField(name, std::move(array));
}

/// How one property of E is written on read.
template <typename E>
struct FieldWriter {
    typename E::Property property;
    void (*write)(const E& element, ara::rest::ogm::Object& object, const std::string& name, std::int16_t level);
};

/// The class of a const getter.
template <typename Getter>
struct GetterOf;
template <typename C, typename R>
struct GetterOf<R (C::*)() const> {
    using Class = C;
};
template <auto Get>
using OwnerOf = typename GetterOf<decltype(Get)>::Class;

// Writers by JSON type, each from one getter, for the tables above. E is
// the element class, to be named where the getter is a member of its base.

template <auto Get, typename E = OwnerOf<Get>>
void WriteString(const E& element, ara::rest::ogm::Object& object, const std::string& name, std::int16_t /*level*/) {
    AppendString(object, name, (element.*Get)());
}

template <auto Get, typename E = OwnerOf<Get>>
void WriteInt(const E& element, ara::rest::ogm::Object& object, const std::string& name, std::int16_t /*level*/) {
    AppendInt(object, name, static_cast<std::int64_t>((element.*Get)()));
}

template <auto Get, typename E = OwnerOf<Get>>
void WriteReal(const E& element, ara::rest::ogm::Object& object, const std::string& name, std::int16_t /*level*/) {
    AppendReal(object, name, (element.*Get)());
}

template <auto Get, typename E = OwnerOf<Get>>
void WriteBool(const E& element, ara::rest::ogm::Object& object, const std::string& name, std::int16_t /*level*/) {
    AppendBool(object, name, (element.*Get)());
}

template <auto Get, typename E = OwnerOf<Get>>
void WriteStringArray(const E& element, ara::rest::ogm::Object& object, const std::string& name,
                      std::int16_t /*level*/) {
    AppendStringArray(object, name, (element.*Get)());
}

template <auto Get, typename E = OwnerOf<Get>>
void WriteIntArray(const E& element, ara::rest::ogm::Object& object, const std::string& name, std::int16_t /*level*/) {
    AppendIntArray(object, name, (element.*Get)());
}

/// A reference to an object of class O.
template <typename O, auto Get>
void WriteReference(const OwnerOf<Get>& element, ara::rest::ogm::Object& object, const std::string& name,
                    std::int16_t level) {
    AppendReference<O>(object, name, (element.*Get)(), level);
}

/// A list of references to objects of class O.
template <typename O, auto Get>
void WriteReferences(const OwnerOf<Get>& element, ara::rest::ogm::Object& object, const std::string& name,
                     std::int16_t level) {
    AppendReferences<O>(object, name, (element.*Get)(), level);
}

/// Writes every set property of element in the table's order; returns the
/// names of the unset ones, in the same order.
template <typename E, std::size_t N>
std::vector<std::string> WriteFields(const E& element, ara::rest::ogm::Object& object, std::int16_t level,
                                     const FieldWriter<E> (&writers)[N]) {
    std::vector<std::string> unset;
    for (const FieldWriter<E>& writer : writers) {
        const std::string& name = E::ToString(writer.property);
        if (element.IsPropertySet(writer.property)) {
            writer.write(element, object, name, level);
        } else {
            unset.push_back(name);
        }
    }
    return unset;
}

/// How one request field is taken over into E; false when E refuses it.
template <typename E>
struct FieldReader {
    const char* name;
    typename E::Property property;
    basic_functions::error_code::Reason reason;
    bool (*read)(E& element, const ara::rest::ogm::Object& request, const char* name);
};

/// The built element (empty when refused) and the error code without domain.
template <typename E>
using BuiltElement = std::tuple<std::unique_ptr<E>, std::uint32_t>;

/// Takes the request's fields over into element in request order, skipping
/// names the table does not hold; a name the table holds more than once is
/// read by each of its readers in table order (a rule of its own after the
/// reader, with a reason of its own). The first refusal ends the build with
/// the table's reason and property and drops the element. A field of another
/// JSON type than its reader expects throws the typed lookup's exception.
template <typename E, std::size_t N>
BuiltElement<E> ReadFields(std::unique_ptr<E> element, const ara::rest::ogm::Object& request,
                           const FieldReader<E> (&readers)[N]) {
    for (const ara::rest::ogm::Field& field : request.GetFields()) {
        for (const FieldReader<E>& reader : readers) {
            if (field.GetName() != reader.name) {
                continue;
            }
            if (!reader.read(*element, request, reader.name)) {
                return BuiltElement<E>{nullptr, basic_functions::error_code::Builder()
                                                    << E::ErrorType() << reader.reason
                                                    << static_cast<unsigned char>(reader.property)};
            }
        }
    }
    return BuiltElement<E>{std::move(element), 0};
}

// Readers by JSON type, for the tables above.

template <typename E, bool (E::*Set)(const std::string&)>
bool ReadString(E& element, const ara::rest::ogm::Object& request, const char* name) {
    return (element.*Set)(ara::rest::ogm::Get<ara::rest::ogm::String>(request, name).GetValue());
}

template <typename E, bool (E::*Set)(bool)>
bool ReadBool(E& element, const ara::rest::ogm::Object& request, const char* name) {
    return (element.*Set)(ara::rest::ogm::Get<ara::rest::ogm::Bool>(request, name).GetValue());
}

/// Set may be a setter of a base of E.
template <typename E, typename Integer, auto Set>
bool ReadInt(E& element, const ara::rest::ogm::Object& request, const char* name) {
    static_assert(sizeof(Integer) == sizeof(std::int64_t), "the setter takes a 64-bit integer");
    static_assert(std::is_invocable_r_v<bool, decltype(Set), E&, Integer>, "Set is a setter of E taking Integer");
    return (element.*Set)(static_cast<Integer>(ara::rest::ogm::Get<ara::rest::ogm::Int>(request, name).GetValue()));
}

/// Every text of the array, collected depth first, as one list.
template <typename E, bool (E::*Set)(const std::vector<std::string>&)>
bool ReadStringList(E& element, const ara::rest::ogm::Object& request, const char* name) {
    return (element.*Set)(CollectStrings(ara::rest::ogm::Get<ara::rest::ogm::Array>(request, name)));
}

/// The id under which model M holds the element of type R that a client's
/// reference names by the text after its last "/". Ids are UUID texts, and
/// texts that differ in the case of their digits alone name one element, as
/// in a request's path. Where it names none, that text as it stands, which
/// the model refuses.
template <typename M, typename R>
std::string ReferencedId(const std::string& reference) {
    std::string text = LastSegment(reference);
    const auto& resource = M::Instance()->template GetResource<R>();
    if (resource.Get(text)) {
        return text;
    }
    const std::optional<ara::rest::Uuid> named = ara::rest::Uuid::Parse(text);
    if (named) {
        for (const std::string& id : resource.GetOrder()) {
            if (ara::rest::Uuid::Parse(id) == named) {
                return id;
            }
        }
    }
    return text;
}

/// Replaces a reference list: every text of the array, collected depth
/// first, names one element of type R in model M (`ReferencedId`). Every
/// text is tried; false when any of them was refused. A list that was set
/// and ends empty stays marked set, so that an update takes the emptied list
/// over (an update only takes over set properties).
template <typename M, typename R, typename E, typename E::Property List, bool (E::*Clear)(),
          bool (E::*Add)(const std::string&)>
bool ReadReferenceList(E& element, const ara::rest::ogm::Object& request, const char* name) {
    const ara::rest::ogm::Array& array = ara::rest::ogm::Get<ara::rest::ogm::Array>(request, name);
    const bool was_set = element.IsPropertySet(List);
    (element.*Clear)();
    bool accepted = true;
    for (const std::string& text : CollectStrings(array)) {
        if (!(element.*Add)(ReferencedId<M, R>(text))) {
            accepted = false;
        }
    }
    if (was_set && !element.IsPropertySet(List)) {
        element.MarkPropertyAsSet(List);
    }
    return accepted;
}

/// The element a write starts from: a copy of the stored one (no
/// observers), or a new one with the id.
template <typename E>
std::unique_ptr<E> CopyOrNew(const std::shared_ptr<E>& stored, const std::string& id) {
    return stored ? std::make_unique<E>(*stored) : std::make_unique<E>(id);
}

/// A single reference to an element of type R in model M, given as a URI or
/// a bare id (`ReferencedId`).
template <typename M, typename R, typename E, bool (E::*Set)(const std::string&)>
bool ReadReference(E& element, const ara::rest::ogm::Object& request, const char* name) {
    return (element.*Set)(ReferencedId<M, R>(ara::rest::ogm::Get<ara::rest::ogm::String>(request, name).GetValue()));
}

}  // namespace mapping
}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_NARO_OBJECT_MAPPING_H
