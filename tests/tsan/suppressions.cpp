// Reports of ThreadSanitizer that the test programs of a ThreadSanitizer build
// suppress (tests/CMakeLists.txt compiles this into each of them), one entry
// per known false report, each as narrow as it can be.

// libstdc++ 12 waits for a std::timed_mutex with a steady-clock deadline
// (try_lock_until, try_lock_for) in pthread_mutex_clocklock, which the
// ThreadSanitizer of GCC 12 does not intercept: it never sees the lock taken
// and reports its unlock as "unlock of an unlocked mutex". The stop of the
// delegate takes the seeding mutex so.
//
// An exception held by std::exception_ptr is freed by whichever thread drops
// the last reference; libstdc++ counts the references with atomics in its
// own library, which ThreadSanitizer does not instrument, so a thread that
// read the exception (a caller that caught it from a future) and another that
// drops the last reference later (a pool thread destroying a finished call's
// promise) look unordered.
extern "C" const char* __tsan_default_suppressions() {
    return "mutex:plom::Delegate_Pimpl::will_terminate_ara\n"
           "race:std::__exception_ptr::exception_ptr::_M_release\n";
}
