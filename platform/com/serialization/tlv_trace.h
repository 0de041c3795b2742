/*
 * Turns records into JSON for tracing. trace_record binds a Trace_serializer to a fresh object and
 * passes it to the record's visit, which calls it once per member. Each call numbers the member
 * and writes its wire type, data id and value. detail::trace_value converts values: enums to their
 * underlying integer, byte arrays to number lists, vectors element by element, and
 * Reference_record to a four-key object. trace_field_value maps a vector of records to a list of
 * their objects.
 */
#ifndef AC_COM_SOMEIP_SERIALIZATION_TLV_TRACE_H
#define AC_COM_SOMEIP_SERIALIZATION_TLV_TRACE_H

#include "com/serialization/tlv.h"

#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

namespace ac {
namespace com {
namespace someip {
namespace serialization {

namespace detail {

template <typename T>
nlohmann::json trace_value(const T& value) {
    if constexpr (std::is_enum<T>::value) {
        // Enums are written as their underlying integer, so scoped and unscoped ones both trace as
        // plain numbers.
        return static_cast<std::underlying_type_t<T>>(value);
    } else {
        return value;
    }
}

template <std::size_t N>
nlohmann::json trace_value(const std::array<unsigned char, N>& value) {
    // Each byte is widened to unsigned, so the array traces as a list of numbers such as [1, 255].
    return nlohmann::json(std::vector<unsigned>(value.begin(), value.end()));
}

template <typename E>
nlohmann::json trace_value(const std::vector<E>& value) {
    nlohmann::json list = nlohmann::json::array();
    for (const E& element : value) {
        list.push_back(trace_value(element));
    }
    return list;
}

template <typename Kind>
nlohmann::json trace_value(const Reference_record<Kind>& value) {
    nlohmann::json object = nlohmann::json::object();
    // The leading digit of each key keeps the members in record order, because json's default
    // object sorts its keys.
    object["0_3uint16"] = value.value0;
    object["1_3uint16"] = value.value1;
    object["2_3uint16"] = value.value2;
    object["3_3array"] = trace_value(value.value3);
    return object;
}

}  // namespace detail

/// Visitor: three entries per member, keyed by its running number: wire
/// type, data id and the value (null when absent). No member names.
class Trace_serializer {
public:
    explicit Trace_serializer(nlohmann::json& object) : m_object(object) {}

    template <typename T>
    void operator()(const eb::com::optional<T>& member, const Structure_tag& tag) {
        // The number counts calls in visit order. For example, the third member gets the keys
        // "2_1WireType", "2_2DataID" and "2_3optional".
        const std::string number = std::to_string(m_number++);
        m_object[number + "_1WireType"] = tag.wire_type();
        m_object[number + "_2DataID"] = tag.data_id();
        m_object[number + "_3optional"] = member.has_value() ? detail::trace_value(*member) : nlohmann::json(nullptr);
    }

private:
    // This is a reference to the caller's object, so the serializer must not outlive it.
    nlohmann::json& m_object;
    unsigned m_number{0};
};

template <typename R>
nlohmann::json trace_record(const R& record) {
    nlohmann::json object = nlohmann::json::object();
    Trace_serializer trace(object);
    record.visit(trace);
    return object;
}

template <typename R>
nlohmann::json trace_field_value(const std::vector<R>& value) {
    nlohmann::json list = nlohmann::json::array();
    for (const R& record : value) {
        list.push_back(trace_record(record));
    }
    return list;
}

}  // namespace serialization
}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_SERIALIZATION_TLV_TRACE_H
