/*
 * Computes the 64-bit MurmurHash2 of a byte range and writes it as the fixed 16-digit hexadecimal
 * text of a record trailer. HashTrailerOf chains the two with the record seed. The hash mixes
 * whole 8-byte blocks, then folds in the 0 to 7 remaining bytes, then runs a final mixing step.
 */
#include "BasicFunctions/model/murmur_hash.h"

#include <cstring>

namespace basic_functions {
namespace model {
namespace serialize {
namespace {

constexpr std::uint64_t kMultiplier = 0xc6a4a7935bd1e995ULL;
constexpr int kShift = 47;

// memcpy allows unaligned input. On big-endian hosts the swap makes each block read as it would on
// little-endian ones, so hashes match across hosts.
inline std::uint64_t LoadLittleEndian64(const unsigned char* bytes) noexcept {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    return value;
}

}  // namespace

std::uint64_t MurmurHash64A(const void* data, std::size_t size, std::uint64_t seed) noexcept {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t h = seed ^ (static_cast<std::uint64_t>(size) * kMultiplier);

    const std::size_t blocks = size / 8;
    for (std::size_t i = 0; i < blocks; ++i) {
        std::uint64_t k = LoadLittleEndian64(bytes + 8 * i);
        k *= kMultiplier;
        k ^= k >> kShift;
        k *= kMultiplier;
        h ^= k;
        h *= kMultiplier;
    }

    const unsigned char* tail = bytes + 8 * blocks;
    // Example: 11 bytes give one block and rest 3, so the tail bytes b0, b1, b2 build t = b2<<16 |
    // b1<<8 | b0.
    const std::size_t rest = size & 7;
    if (rest != 0) {
        std::uint64_t t = 0;
        for (std::size_t i = rest; i > 0; --i) {
            t = (t << 8) | tail[i - 1];  // first remaining byte lowest
        }
        h ^= t;
        h *= kMultiplier;
    }

    h ^= h >> kShift;
    h *= kMultiplier;
    h ^= h >> kShift;
    return h;
}

std::string FormatHashTrailer(std::uint64_t hash) {
    static const char kDigits[] = "0123456789abcdef";
    // Digits are filled from the last one backward, one nibble per step. Example: hash 0x1f gives
    // fourteen zeros followed by "1f".
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = kDigits[hash & 0xf];
        hash >>= 4;
    }
    return text;
}

std::string HashTrailerOf(std::string_view bytes) {
    return FormatHashTrailer(MurmurHash64A(bytes.data(), bytes.size(), kRecordHashSeed));
}

}  // namespace serialize
}  // namespace model
}  // namespace basic_functions
