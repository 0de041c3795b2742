#ifndef BASIC_FUNCTIONS_MODEL_MURMUR_HASH_H
#define BASIC_FUNCTIONS_MODEL_MURMUR_HASH_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace basic_functions {
namespace model {
namespace serialize {

/// Seed of the hash that closes every stored record text.
constexpr std::uint64_t kRecordHashSeed = 0xc70f6907;

/// MurmurHash64A (64-bit MurmurHash2). Blocks and tail are read
/// little-endian on every host, so stored trailers are portable.
std::uint64_t MurmurHash64A(const void* data, std::size_t size, std::uint64_t seed) noexcept;

/// The 16 lowercase hexadecimal digits of hash, most significant first,
/// zero-padded.
std::string FormatHashTrailer(std::uint64_t hash);

/// FormatHashTrailer of the MurmurHash64A of `bytes` with kRecordHashSeed:
/// the trailer of a stored record, and the check stored beside a value.
std::string HashTrailerOf(std::string_view bytes);

}  // namespace serialize
}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_MURMUR_HASH_H
