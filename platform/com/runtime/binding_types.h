#ifndef AC_COM_CPP_BINDING_BINDING_TYPES_H
#define AC_COM_CPP_BINDING_BINDING_TYPES_H

#include <cstdint>

namespace ac {
namespace com {
namespace cpp_binding {

/// How a skeleton processes incoming method calls.
enum class Method_call_processing_mode : std::uint8_t {
    kPoll = 0,               // not at all, until asked to process the next call
    kEvent = 1,              // each call posted to the thread pool; calls may overlap
    kEventSingleThread = 2,  // on the thread pool, one at a time
};

/// Numbers of events and methods of an interface; its 32-bit form has the
/// event count in the low half.
struct Interface_description {
    std::uint16_t events;
    std::uint16_t methods;

    static constexpr Interface_description from_word(std::uint32_t word) {
        return Interface_description{static_cast<std::uint16_t>(word & 0xFFFFU),
                                     static_cast<std::uint16_t>(word >> 16)};
    }
    constexpr std::uint32_t word() const { return (std::uint32_t{methods} << 16) | events; }
};

}  // namespace cpp_binding
}  // namespace com
}  // namespace ac

#endif  // AC_COM_CPP_BINDING_BINDING_TYPES_H
