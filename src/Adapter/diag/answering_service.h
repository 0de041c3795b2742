#ifndef PLOM_DIAG_ANSWERING_SERVICE_H
#define PLOM_DIAG_ANSWERING_SERVICE_H

#include "com/runtime/future.h"

#include <exception>
#include <string>
#include <utility>

namespace plom {
namespace diag {

/// Writes `log_name` + ": " + `operation` as one info message of the
/// platform's default log stream (no level, file or function prefix).
void LogCall(const char* log_name, const char* operation);

/// Withdraws the offer of a diagnostic service that is being destroyed; a
/// platform failure is logged at error level and goes no further.
template <typename Skeleton>
void WithdrawOffer(Skeleton& skeleton, const char* log_name) noexcept;

/// A future that is ready before it is handed out.
template <typename T>
eb::com::Future<T> Answer(T value) {
    eb::com::Promise<T> promise;
    promise.set_value(std::move(value));
    return promise.get_future();
}

inline eb::com::Future<void> Answer() {
    eb::com::Promise<void> promise;
    promise.set_value();
    return promise.get_future();
}

/// A future that holds the application error `error`, which the call answers.
template <typename Error>
eb::com::Future<void> Refuse(const Error& error) {
    eb::com::Promise<void> promise;
    promise.set_exception(std::make_exception_ptr(error));
    return promise.get_future();
}

/// Logs at error level that the platform failed `operation` of a
/// diagnostic service or monitor (`who`), with the failure's text.
void LogPlatformFailure(const std::string& who, const char* operation, const char* what) noexcept;

template <typename Skeleton>
void WithdrawOffer(Skeleton& skeleton, const char* log_name) noexcept {
    try {
        skeleton.StopOfferService();
    } catch (const std::exception& e) {
        LogPlatformFailure(log_name, "StopOfferService()", e.what());
    } catch (...) {
        LogPlatformFailure(log_name, "StopOfferService()", "unknown exception");
    }
}

}  // namespace diag
}  // namespace plom

#endif  // PLOM_DIAG_ANSWERING_SERVICE_H
