#ifndef ADAPTER_DIAG_MAPPING_H
#define ADAPTER_DIAG_MAPPING_H

#include <map>
#include <string>

namespace adapter {
namespace diag {

/// One row of the DTC table. Only `name` (the key) and `dec_code` (the
/// monitor's instance id) are used; the other codes are carried along.
struct Mapping {
    std::string name{"NOT_INITIALIZED"};
    std::string hex_code{"NOT_INITIALIZED"};
    std::string dec_code{"NOT_INITIALIZED"};
    std::string aux_code_1{"NOT_INITIALIZED"};
    std::string aux_code_2{"NOT_INITIALIZED"};

    /// The eleven DTCs by name; the map's order is the order of the monitors.
    static std::map<std::string, Mapping> DefaultMapping();
};

}  // namespace diag
}  // namespace adapter

#endif  // ADAPTER_DIAG_MAPPING_H
