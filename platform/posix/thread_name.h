#ifndef POSIX_THREAD_NAME_H
#define POSIX_THREAD_NAME_H

#include <algorithm>
#include <cstddef>
#include <pthread.h>
#include <string>

namespace posix {

/// The characters of a thread's name that the kernel keeps (its "comm", which
/// top -H, gdb and core dumps show), without the terminating zero.
constexpr std::size_t kThreadNameMax = 15;

/// Names the calling thread; a longer name is cut to kThreadNameMax.
inline void NameThisThread(const std::string& name) {
    const std::string kept = name.substr(0, kThreadNameMax);
    // Fails only on a name too long, which the cut rules out; a thread
    // without its name works all the same.
    (void)::pthread_setname_np(::pthread_self(), kept.c_str());
}

/// A name written in the code is checked when it is compiled.
template <std::size_t N>
void NameThisThread(const char (&name)[N]) {
    static_assert(N - 1 <= kThreadNameMax, "the kernel keeps 15 characters of a thread's name");
    NameThisThread(std::string(name));
}

/// The name of one of a set of threads: `prefix` and `number`, the prefix
/// cut where both would not fit.
inline std::string NumberedThreadName(const std::string& prefix, std::size_t number) {
    const std::string digits = std::to_string(number);
    return prefix.substr(0, kThreadNameMax - std::min(digits.size(), kThreadNameMax)) + digits;
}

}  // namespace posix

#endif  // POSIX_THREAD_NAME_H
