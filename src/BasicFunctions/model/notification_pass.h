#ifndef BASIC_FUNCTIONS_MODEL_NOTIFICATION_PASS_H
#define BASIC_FUNCTIONS_MODEL_NOTIFICATION_PASS_H

#include <list>

namespace basic_functions {
namespace model {

/// One running notification pass over a copy of a source's registrations.
///
/// Callbacks run synchronously and may destroy registrations, or the source,
/// while the pass still holds pointers to them. Every pass on this thread is
/// therefore kept on a chain: a registration that goes away is wiped from the
/// copies of all running passes (`Forget`), and a source that goes away is
/// marked gone (`SourceDestroyed`). Passes nest when a callback changes what
/// it observes, so the chain may hold several passes of the same source.
template <typename Registration, typename Source>
class NotificationPass {
public:
    NotificationPass(const Source* source, const std::list<Registration*>& registrations)
        : m_snapshot(registrations), m_source(source), m_outer(t_innermost) {
        t_innermost = this;
    }
    ~NotificationPass() { t_innermost = m_outer; }

    NotificationPass(const NotificationPass&) = delete;
    NotificationPass& operator=(const NotificationPass&) = delete;

    /// Calls visit(registration) for each registration of the copy, in order,
    /// that still exists when its turn comes.
    template <typename Visit>
    void ForEach(Visit&& visit) {
        for (Registration* const& slot : m_snapshot) {
            Registration* const registration = slot;  // re-read: an earlier callback may have wiped it
            if (registration != nullptr) {
                visit(*registration);
            }
        }
    }

    /// False once the source has been destroyed during this pass.
    bool SourceAlive() const noexcept { return m_source != nullptr; }

    static void Forget(const Registration* registration) noexcept {
        for (NotificationPass* pass = t_innermost; pass != nullptr; pass = pass->m_outer) {
            for (Registration*& slot : pass->m_snapshot) {
                if (slot == registration) {
                    slot = nullptr;
                }
            }
        }
    }

    static void SourceDestroyed(const Source* source) noexcept {
        for (NotificationPass* pass = t_innermost; pass != nullptr; pass = pass->m_outer) {
            if (pass->m_source == source) {
                pass->m_source = nullptr;
            }
        }
    }

private:
    std::list<Registration*> m_snapshot;
    const Source* m_source;
    NotificationPass* m_outer;

    static inline thread_local NotificationPass* t_innermost = nullptr;
};

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_NOTIFICATION_PASS_H
