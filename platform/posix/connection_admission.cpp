#include "posix/connection_admission.h"

namespace posix {

bool OutOfDescriptors(const std::error_code& error) noexcept {
    return error == std::errc::too_many_files_open || error == std::errc::too_many_files_open_in_system;
}

}  // namespace posix
