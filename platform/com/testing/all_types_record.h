/*
 * Defines All_types_record from a member list macro, plus the placeholder enum, reference and UUID
 * types its members need. The list macro stays defined after the record is made, so other code
 * that includes this header can expand it again with its own M. Each entry gives two numbers, a
 * member type and a member name.
 */
#ifndef ZUL_COM_TESTING_ALL_TYPES_RECORD_H
#define ZUL_COM_TESTING_ALL_TYPES_RECORD_H

#include "com/serialization/tlv.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zul {
namespace com_testing {

// No enumerators are named, so any 32-bit value cast to it is a valid Sample_enum.
enum class Sample_enum : std::uint32_t {};

// Declared but never defined; it is used only as the template argument of Reference_record.
struct Sample_reference_kind;
using Sample_reference = ac::com::someip::serialization::Reference_record<Sample_reference_kind>;
using Sample_uuid = std::array<unsigned char, 16>;

/// One member of every member type the services use, for tests, the fuzz
/// target and the benchmark.
#define ZUL_ALL_TYPES_RECORD_MEMBERS(M)           \
    M(0, 0, bool, flag)                           \
    M(1, 0, std::uint8_t, small)                  \
    M(2, 2, std::uint32_t, count)                 \
    M(3, 2, std::int32_t, offset)                 \
    M(4, 2, float, ratio)                         \
    M(5, 2, Sample_enum, kind)                    \
    M(6, 3, std::uint64_t, stamp)                 \
    M(7, 3, double, latitude)                     \
    M(8, 7, std::string, text)                    \
    M(9, 7, Sample_uuid, uuid)                    \
    M(10, 7, std::vector<std::uint32_t>, numbers) \
    M(11, 7, std::vector<Sample_enum>, kinds)     \
    M(12, 7, Sample_reference, reference)

// The member list is handed to the record macro from tlv.h.
ZUL_TLV_RECORD(All_types_record, ZUL_ALL_TYPES_RECORD_MEMBERS)

}  // namespace com_testing
}  // namespace zul

#endif  // ZUL_COM_TESTING_ALL_TYPES_RECORD_H
