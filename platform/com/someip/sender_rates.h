#ifndef AC_COM_SOMEIP_SENDER_RATES_H
#define AC_COM_SOMEIP_SENDER_RATES_H

#include "com/someip/transport_types.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace ac {
namespace com {
namespace someip {

/// A rate: `burst` at once, then one each `period`.
struct Rate {
    std::size_t burst{1};
    Clock::duration period{};
};

/// `burst` at once, then `count` a second.
constexpr Rate per_second(std::size_t burst, std::size_t count) {
    return Rate{burst, std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
                           static_cast<Clock::duration::rep>(count)};
}

/// What each sender address may take of something a second (answers sent
/// to it, requests served of it), and optionally what all of them together
/// may: a bucket per address that holds `each.burst` and refills one each
/// `each.period`. The table keeps `addresses` of them; at a full table those
/// full again are forgotten (at most once a refill time), and while it stays
/// full, new addresses share one bucket. Safe to call from any thread.
class Sender_rates {
public:
    Sender_rates(Rate each, std::optional<Rate> all, std::size_t addresses);

    /// Takes one for `address`, if its bucket and that of all hold one now;
    /// `own_alone`: of its bucket alone, that of all not asked nor spent.
    bool take(std::uint32_t address, Time now, bool own_alone = false);
    /// Whether `address`'s bucket holds one now; takes nothing.
    bool holds(std::uint32_t address, Time now) const;
    /// The addresses whose buckets are kept.
    std::size_t size() const;

private:
    /// When the bucket holds all of its burst again, less one period for
    /// each taken beyond that: empty when that is `burst` periods ahead.
    struct Bucket {
        Time full{};
    };
    static bool holds(const Bucket& bucket, const Rate& rate, Time now);
    static void take(Bucket& bucket, const Rate& rate, Time now);
    Bucket* bucket_of_locked(std::uint32_t address, Time now);

    const Rate m_each;
    const std::optional<Rate> m_all;
    const std::size_t m_addresses;
    mutable std::mutex m_mutex;
    std::unordered_map<std::uint32_t, Bucket> m_buckets;
    Bucket m_beyond;  // of the addresses a full table has no room for
    Bucket m_every;   // of all addresses together
    Time m_next_sweep{};
};

}  // namespace someip
}  // namespace com
}  // namespace ac

#endif  // AC_COM_SOMEIP_SENDER_RATES_H
