#ifndef AC_COM_EXCEPTIONS_H
#define AC_COM_EXCEPTIONS_H

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace ac {
namespace com {

namespace someip {
namespace serialization {
class Serializer;
}  // namespace serialization
}  // namespace someip

/// Base of the binding's own errors.
class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// An operation called in a state that does not allow it (an offer before
/// every field has its value or Set handler).
class Illegal_state_exception : public Exception {
public:
    using Exception::Exception;
};

/// An argument the binding refuses (an empty instance or service name).
class Invalid_argument_exception : public Exception {
public:
    using Exception::Exception;
};

/// A call that did not get a usable reply: the service is not offered, the
/// reply could not be decoded, or the provider answered with a platform
/// error or an application error the interface does not know.
class Communication_exception : public Exception {
public:
    using Exception::Exception;
};

namespace cpp_binding {

/// Base of the application errors an interface declares; the binding sends
/// `error()` as the reply's return code and `serialize` as its payload.
class Application_error_exception : public std::exception {
public:
    ~Application_error_exception() override = default;
    const char* what() const noexcept override = 0;
    virtual std::uint8_t error() const noexcept = 0;
    virtual void serialize(someip::serialization::Serializer& serializer) const = 0;
};

}  // namespace cpp_binding
}  // namespace com
}  // namespace ac

#endif  // AC_COM_EXCEPTIONS_H
