#include "BasicFunctions/model/get_uuid.h"

#include "ara/rest/uuid.h"

#include <atomic>
#include <cstdint>

namespace basic_functions {
namespace model {
namespace {

std::atomic<std::uint64_t> g_uuid_counter{0};

}  // namespace

std::string GetUUID() noexcept {
    // Made once per process (thread-safe static initialisation); a fresh prefix
    // keeps this run's ids apart from the stored ids of earlier runs.
    static const std::string prefix = ara::rest::Uuid::MakeV4().ToString();
    const std::uint64_t number = g_uuid_counter.fetch_add(1);
    return ara::rest::Uuid::MakeV5(prefix + std::to_string(number)).ToString();
}

}  // namespace model
}  // namespace basic_functions
