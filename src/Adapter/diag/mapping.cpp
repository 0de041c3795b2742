/*
 * Builds the DTC table, keyed by name, from a fixed array of eleven rows.
 */
#include "Adapter/diag/mapping.h"

namespace adapter {
namespace diag {

// The array is built once, on the first call, and each call returns a fresh map copied from it.
std::map<std::string, Mapping> Mapping::DefaultMapping() {
    // name, hex, decimal, aux 1, aux 2 (aux 2 = aux 1 + 4096)
    static const Mapping rows[] = {
        {"TOSK_charging_power_progress_deletion_failure", "0x81f426", "8516646", "32960", "37056"},
        {"TOSK_charging_power_progress_entry_creation_failure", "0x81f425", "8516645", "32959", "37055"},
        {"TOSK_data_bus_service_error_value_received", "0x81f432", "8516658", "32963", "37059"},
        {"TOSK_data_bus_service_implausible", "0x81f433", "8516659", "32964", "37060"},
        {"TOSK_data_bus_service_not_available", "0x81f431", "8516657", "32962", "37058"},
        {"TOSK_data_bus_service_service_inccorect_missing_encoding", "0x81f436", "8516662", "32965", "37061"},
        {"TOSK_history_table_deletion_failure", "0x81f424", "8516644", "32958", "37054"},
        {"TOSK_history_table_entry_creation_failure", "0x81f423", "8516643", "32957", "37053"},
        {"TOSK_profile_settings_implausible", "0x81f421", "8516641", "32955", "37051"},
        {"TOSK_service_registry_not_attainable", "0x81f430", "8516656", "32961", "37057"},
        {"TOSK_timer_settings_implausible", "0x81f420", "8516640", "32954", "37050"},
    };
    std::map<std::string, Mapping> table;
    for (const Mapping& row : rows) {
        // emplace keeps the first row of a repeated name. std::map orders rows by name, so
        // "TOSK_timer_settings_implausible", last in the array, also comes last here.
        table.emplace(row.name, row);
    }
    return table;
}

}  // namespace diag
}  // namespace adapter
