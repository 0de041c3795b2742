// Raw bytes of one connection through the HTTP parser, the limits, the
// router and the library's default handlers of a small tree.
#include "naro/http_transport.h"
#include "naro/server.h"
#include "platform/naro/naro_fixture.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    naro_test::TestTree tree;  // fresh per input: a DELETE must not leak into the next run
    naro::Server server("fuzz", "/nonexistent/naro_config.json");
    server.Add(tree.service);
    server.RegisterServices({naro_test::MakeUri("http://[::1]:0/")});
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    naro::detail::ServeBytes(bytes, server.GetSettings(),
                             [&server](const naro::detail::HttpRequest& request) { return server.Handle(request); });
    return 0;
}
