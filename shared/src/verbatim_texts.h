#ifndef PLOM_VERBATIM_TEXTS_H
#define PLOM_VERBATIM_TEXTS_H

namespace plom {

/// Log, console and answer texts kept verbatim on purpose. Some read like
/// slips (a spelling, a tense, a function that does not exist, a stray
/// space, a word that says the opposite of the case logged), but log
/// readers, diagnostic tools, REST clients and tests match them byte for
/// byte: leave each as it stands, however wrong it looks.
namespace text {

// Start-up banner and state management.
constexpr const char kJumpedInMain[] = " jumped in main function";  // after the application id, in will_start
constexpr const char kStartInitializeStateManager[] = "### START INITIALIZE STATE MANAGER ####";
constexpr const char kEndInitializeStateManager[] = "### END INITIALIZE STATE MANAGER ####";
constexpr const char kSyncToStorageSucceeded[] = "Called SyncToStorage() with success.";
constexpr const char kSyncToStorageFailed[] = "Called SyncToStorage() failure";

// A REST server whose stop raised a system error, on standard output.
constexpr const char kStopThrowed[] = "stop throwed";

// Logged when a coding data set is taken over, whose minor version is
// greater than or equal to the one in force.
constexpr const char kDataSetTakenOver[] =
    "Minor Version from the DS is smaller or equal as the version from the ROM - Save new DS and initialized LTPV "
    "with it";

// The shared queue's debug line for each job posted.
constexpr const char kEnqueuedJob[] = "EnqueJob:";

// The sync service's debug line for estimated times written by the vehicle.
constexpr const char kEstimatedTimesReceived[] = "recived EstimatedTimesAndInfos";

// A REST resource's post-remove callback that threw; the line ends in a space.
constexpr const char kPostRemoveCallbackThrows[] = "PostRemoveCallback throws ";

// Reason texts of REST error answers.
constexpr const char kElementAlreadyExists[] = "Element already exist with same ID";
constexpr const char kDepartureTooFarInFuture[] = "departure to far in future";

}  // namespace text
}  // namespace plom

#endif  // PLOM_VERBATIM_TEXTS_H
