#ifndef ADAPTER_NARO_NARO_REST_OBJECT_H
#define ADAPTER_NARO_NARO_REST_OBJECT_H

#include "Adapter/naro/naro_server_element.h"
#include "BasicFunctions/model/get_uuid.h"
#include "ara/rest/allocator.h"
#include "ara/rest/ogm/object.h"
#include "ara/rest/ogm/value.h"
#include "ara/rest/uri.h"
#include "ara/rest/uuid.h"

#include <memory>
#include <string>

namespace adapter {
namespace naro {

/// The five flag values of the object classes' requirement tables.
namespace field {
/// May be given on create and update, omitted and removed.
constexpr unsigned kFree = 0;
/// May be given on create and update, never removed: the cleared value
/// would act as if written (the charging model's reset flag reads origin
/// when cleared, which resets the model).
constexpr unsigned kNotRemovable = ParamRequirementFlags::NotRemovable;
/// A reference to a control element of the owner: refused in every write;
/// removing it clears the control's value, which clients write through the
/// control itself.
constexpr unsigned kControl = ParamRequirementFlags::ForbiddenOnAdd | ParamRequirementFlags::ForbiddenOnUpdate;
/// Set by the system only: refused in every write and never removed, since
/// the element relies on it (a profile's type, a control's range).
constexpr unsigned kOutputOnly = kControl | ParamRequirementFlags::NotRemovable;
/// Needed to create the element, and never removed from it.
constexpr unsigned kRequiredOnAdd = ParamRequirementFlags::RequiredOnAdd | ParamRequirementFlags::NotRemovable;
}  // namespace field

/// What every object class O has in common: its identity (the resource path
/// O::kResourcePath, "/" and the id's text; the name O::kName), its
/// factories, its reference form and its static field requirement table
/// O::m_field_requirements. Variant is the element variant O derives from.
template <typename O, typename Variant>
class RestObject : public Variant {
public:
    using typename Variant::FieldRequirements;

    RestObject(const ara::rest::Uuid& id, const ara::rest::Uri& uri, const std::string& name)
        : Variant(id, uri, name) {}

    /// The object of the model element with this id. Empty when the platform
    /// allocator has no memory.
    static std::shared_ptr<O> Make(const ara::rest::Uuid& id) {
        const ara::rest::Uri uri = ara::rest::Uri::Builder(std::string(O::kResourcePath) + "/" + id.ToString(),
                                                           ara::rest::GetDefaultAllocator())
                                       .ToUri();
        return ara::rest::MakeSharedPointer<O>(id, uri, std::string(O::kName));
    }
    /// id must be a UUID text.
    static std::shared_ptr<O> Make(const std::string& id) { return Make(ara::rest::Uuid(id)); }
    /// With a fresh id.
    static std::shared_ptr<O> Make() { return Make(basic_functions::model::GetUUID()); }

    /// The reference form: "id" (id as given), "name" and "uri".
    static ara::rest::Pointer<ara::rest::ogm::Object> MakeOGM(const std::string& id) {
        namespace ogm = ara::rest::ogm;
        ara::rest::Allocator* const allocator = ara::rest::GetDefaultAllocator();
        auto object = ara::rest::MakePointer<ogm::Object>(allocator);
        if (object) {
            object->AddField("id", ara::rest::MakePointer<ogm::String>(allocator, id));
            object->AddField("name", ara::rest::MakePointer<ogm::String>(allocator, std::string(O::kName)));
            object->AddField("uri",
                             ara::rest::MakePointer<ogm::String>(allocator, std::string(O::kResourcePath) + "/" + id));
        }
        return object;
    }

    const FieldRequirements& GetFieldRequirements() const override { return O::m_field_requirements; }
};

}  // namespace naro
}  // namespace adapter

#endif  // ADAPTER_NARO_NARO_REST_OBJECT_H
