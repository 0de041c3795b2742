#ifndef AC_COM_CPP_BINDING_SKELETON_SKELETON_IMPL_H
#define AC_COM_CPP_BINDING_SKELETON_SKELETON_IMPL_H

#include "com/runtime/binding_types.h"
#include "com/runtime/instance_id.h"
#include "com/runtime/thread_pool.h"
#include "com/runtime/transport.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ac {
namespace com {
namespace cpp_binding {
namespace skeleton {

/// How long a caller waits for the reply to a method call (the
/// diagnostic-data reads give up after as long), and so how long a withdrawn
/// offer waits for calls that are still running.
constexpr std::chrono::milliseconds k_reply_limit{5000};

/// The binding's side of one offered service instance: method dispatch by
/// index, event sending, field values for Get and for new subscribers, and
/// the checks run before an offer.
class Skeleton_impl {
public:
    using Method_handler = std::function<void(const runtime::Payload& request, runtime::Reply_handler reply)>;

    /// Throws `Invalid_argument_exception` for an empty service name or instance id.
    Skeleton_impl(std::string service, eb::com::runtime::Instance_id instance, Interface_description description,
                  std::shared_ptr<runtime::Transport> transport = nullptr);
    ~Skeleton_impl();
    Skeleton_impl(const Skeleton_impl&) = delete;
    Skeleton_impl& operator=(const Skeleton_impl&) = delete;

    void create_method_processor(Method_call_processing_mode mode, std::shared_ptr<runtime::static_thread_pool> pool);
    /// `writes`: the method only writes (a field's Set).
    void register_method(std::uint16_t index, Method_handler handler, bool writes = false);
    void register_event(std::uint16_t index);
    /// A check that throws `Illegal_state_exception` when the service may not be offered yet.
    void register_offer_check(std::function<void()> check);

    /// Runs the offer checks, starts the method dispatcher and offers. Offering twice does nothing.
    void offer_service();
    /// Withdraws the offer and returns once every call already being handled
    /// has finished (except one on this thread: a handler stopping its own
    /// service); calls not yet processed and calls arriving later are
    /// answered with an error. A handler still running after `limit` has
    /// outlived its caller's wait: the stop traces "Service_offer_stop_timeout"
    /// and returns, so the owner's destruction goes on while that handler
    /// runs; only this object's own destructor still waits for it to end.
    void stop_offer_service(std::chrono::milliseconds limit = k_reply_limit);
    bool is_offered() const;

    /// Sends a sample to the subscribers; a field's value is also kept for
    /// Get and for subscribers that come later.
    void send_event(std::uint16_t index, runtime::Payload sample, bool keep_as_field_value);
    /// `send_event` for work that may finish after this object is gone: then it does nothing.
    using Event_sender = std::function<void(std::uint16_t index, runtime::Payload sample, bool keep_as_field_value)>;
    Event_sender event_sender() const;

    /// The kept value of a field's event; false when it has none yet.
    bool field_value(std::uint16_t event, runtime::Payload& value) const;

    /// Processing mode 0: processes the oldest waiting call on this thread; false when none waits.
    bool process_next_method_call();

    const std::string& service() const;
    const eb::com::runtime::Instance_id& instance() const;

private:
    class Core;
    std::shared_ptr<Core> m_core;
};

}  // namespace skeleton
}  // namespace cpp_binding
}  // namespace com
}  // namespace ac

#endif  // AC_COM_CPP_BINDING_SKELETON_SKELETON_IMPL_H
