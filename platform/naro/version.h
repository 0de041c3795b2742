#ifndef NARO_VERSION_H
#define NARO_VERSION_H

#include <cstdint>
#include <string>

namespace naro {
namespace format {

/// A service version as announced in the service description, "major.minor.patch".
class Version {
public:
    Version(std::uint32_t major, std::uint32_t minor, std::uint32_t patch) noexcept
        : m_major(major), m_minor(minor), m_patch(patch) {}

    std::uint32_t GetMajor() const noexcept { return m_major; }
    std::uint32_t GetMinor() const noexcept { return m_minor; }
    std::uint32_t GetPatch() const noexcept { return m_patch; }
    std::string ToString() const {
        return std::to_string(m_major) + "." + std::to_string(m_minor) + "." + std::to_string(m_patch);
    }

    friend bool operator==(const Version& a, const Version& b) noexcept {
        return a.m_major == b.m_major && a.m_minor == b.m_minor && a.m_patch == b.m_patch;
    }

private:
    std::uint32_t m_major;
    std::uint32_t m_minor;
    std::uint32_t m_patch;
};

}  // namespace format
}  // namespace naro

#endif  // NARO_VERSION_H
