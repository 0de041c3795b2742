#ifndef NARO_SERVER_ELEMENT_H
#define NARO_SERVER_ELEMENT_H

#include "naro/x_object_endpoint.h"

namespace naro {

/// One element of a resource's collection, served at the resource's path,
/// "/" and its UUID text.
class ServerElement : public XObjectEndpoint {
public:
    using XObjectEndpoint::XObjectEndpoint;
};

}  // namespace naro

#endif  // NARO_SERVER_ELEMENT_H
