/*
 * Tests the ogm Object, which keeps its fields in insertion order and allows duplicate names. It
 * covers typed lookup through Get<T>, which takes the first direct field of the given name whose
 * value has type T, as well as SetField, RemoveField, deep Clone and exact equality. Sample builds
 * one object holding each value kind, with two fields named "d" of different types, and most tests
 * read through it.
 */
#include "ara/rest/ogm/object.h"

#include "ara/rest/exceptions.h"
#include "ara/rest/ogm/array.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using ara::rest::DataModelException;
using ara::rest::GetDefaultAllocator;
using ara::rest::InvalidArgumentException;
using ara::rest::MakePointer;
using ara::rest::Pointer;
using namespace ara::rest::ogm;

// Builds a value node with the process default allocator.
template <typename T, typename... Args>
Pointer<T> Node(Args&&... args) {
    return MakePointer<T>(GetDefaultAllocator(), std::forward<Args>(args)...);
}

// {"s":"x","i":1,"r":1.5,"b":true,"n":null,"a":[1],"o":{"k":"v"},"d":"text","d":2}
Pointer<Object> Sample() {
    Pointer<Object> object = Node<Object>();
    object->AddField("s", Node<String>("x"));
    object->AddField("i", Node<Int>(1));
    object->AddField("r", Node<Real>(1.5));
    object->AddField("b", Node<Bool>(true));
    object->AddField("n", Node<Null>());
    Pointer<Array> array = Node<Array>();
    array->Append(Node<Int>(1));
    object->AddField("a", std::move(array));
    Pointer<Object> inner = Node<Object>();
    inner->AddField("k", Node<String>("v"));
    object->AddField("o", std::move(inner));
    object->AddField("d", Node<String>("text"));
    object->AddField("d", Node<Int>(2));
    return object;
}

// Returns the DataModelException text of a failed Get<T>, or "found" when the lookup succeeds, so
// a wrong success shows up in the comparison.
template <typename T>
std::string MissText(const Object& object, const std::string& name) {
    try {
        Get<T>(object, name);
    } catch (const DataModelException& error) {
        return error.what();
    }
    return "found";
}

TEST(OgmObjectTest, TypedLookupFindsFirstFieldOfNameAndType) {
    const Pointer<Object> object = Sample();
    EXPECT_EQ(Get<String>(*object, "s").GetValue(), "x");
    EXPECT_EQ(Get<Int>(*object, "i").GetValue(), 1);
    EXPECT_EQ(Get<Real>(*object, "r").GetValue(), 1.5);
    EXPECT_TRUE(Get<Bool>(*object, "b").GetValue());
    EXPECT_EQ(Get<Array>(*object, "a").GetSize(), 1u);
    EXPECT_EQ(Get<String>(Get<Object>(*object, "o"), "k").GetValue(), "v");
    // Two fields "d": each type finds its own.
    EXPECT_EQ(Get<String>(*object, "d").GetValue(), "text");
    EXPECT_EQ(Get<Int>(*object, "d").GetValue(), 2);
}

TEST(OgmObjectTest, TypedLookupRefusesMissingFieldsAndOtherTypes) {
    const Pointer<Object> object = Sample();
    // A missing name and a name holding another type give the same message.
    EXPECT_EQ(MissText<Int>(*object, "absent"), "Field 'absent' does not exist");
    EXPECT_EQ(MissText<Real>(*object, "i"), "Field 'i' does not exist");  // Int is no Real
    EXPECT_EQ(MissText<Int>(*object, "r"), "Field 'r' does not exist");   // nor the other way
    EXPECT_EQ(MissText<String>(*object, "n"), "Field 'n' does not exist");
    EXPECT_EQ(MissText<Bool>(*object, "s"), "Field 's' does not exist");
    EXPECT_EQ(MissText<Array>(*object, "o"), "Field 'o' does not exist");
    EXPECT_EQ(MissText<String>(*object, "k"), "Field 'k' does not exist");  // direct fields only
}

TEST(OgmObjectTest, FieldsKeepOrderAndDuplicates) {
    Pointer<Object> object = Sample();
    std::string names;
    for (const Field& field : object->GetFields()) {
        names += field.GetName();
    }
    EXPECT_EQ(names, "sirbnaodd");
    EXPECT_EQ(object->GetSize(), 9u);

    object->SetField("d", Node<Bool>(false));  // the first "d" only
    // The Bool now fills the first "d", and the Int under the second "d" remains.
    EXPECT_FALSE(Get<Bool>(*object, "d").GetValue());
    EXPECT_EQ(Get<Int>(*object, "d").GetValue(), 2);
    // SetField on a new name appends a field at the end.
    object->SetField("new", Node<Int>(7));
    EXPECT_EQ(object->GetFields().back().GetName(), "new");

    // RemoveField removes every field of the name and returns how many it removed; 2 here, then 0.
    EXPECT_EQ(object->RemoveField("d"), 2u);
    EXPECT_FALSE(object->HasField("d"));
    EXPECT_EQ(object->RemoveField("d"), 0u);
    EXPECT_EQ(object->GetSize(), 8u);
}

TEST(OgmObjectTest, CloneIsDeepAndEqualityIsExact) {
    const Pointer<Object> object = Sample();
    Pointer<Object> copy = object->Clone();
    // The clone compares equal, and changing a nested string in it leaves the original unchanged,
    // so nested objects are copied too.
    EXPECT_EQ(*copy, *object);
    Get<String>(Get<Object>(*copy, "o"), "k").SetValue("changed");
    EXPECT_NE(*copy, *object);
    EXPECT_EQ(Get<String>(Get<Object>(*object, "o"), "k").GetValue(), "v");

    // Equality needs the same type, so Int 1 differs from Real 1.0; it also needs the same field
    // order.
    EXPECT_NE(Int(1), Real(1.0));
    Object reordered;
    reordered.AddField("b", Node<Int>(1));
    reordered.AddField("a", Node<Int>(1));
    Object ordered;
    ordered.AddField("a", Node<Int>(1));
    ordered.AddField("b", Node<Int>(1));
    EXPECT_NE(reordered, ordered);
}

TEST(OgmObjectTest, EmptyValuePointersAreRefused) {
    Object object;
    // Null values are refused, and the object stays empty.
    EXPECT_THROW(object.AddField("x", nullptr), InvalidArgumentException);
    Array array;
    EXPECT_THROW(array.Append(nullptr), InvalidArgumentException);
    // Index 0 of an empty array throws a DataModelException.
    EXPECT_THROW(array.GetValue(0), DataModelException);
    EXPECT_EQ(object.GetSize(), 0u);
}

}  // namespace
