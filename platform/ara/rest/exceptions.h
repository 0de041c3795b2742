#ifndef ARA_REST_EXCEPTIONS_H
#define ARA_REST_EXCEPTIONS_H

#include <stdexcept>

namespace ara {
namespace rest {

/// A misuse of the REST types, such as making an object without an allocator.
class LogicException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// An argument that cannot be taken: a text that is no URI or no JSON object,
/// a number that does not convert.
class InvalidArgumentException : public LogicException {
public:
    using LogicException::LogicException;
};

/// The object graph does not hold what was asked for: a missing field, or a
/// field of another type.
class DataModelException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace rest
}  // namespace ara

#endif  // ARA_REST_EXCEPTIONS_H
