#ifndef EB_COM_OPTIONAL_H
#define EB_COM_OPTIONAL_H

#include <optional>
#include <utility>

namespace eb {
namespace com {

/// A record member: a presence flag and a value. The value of an absent
/// member is value-initialised (zero), so copies of absent members compare
/// and trace alike.
template <typename T>
class optional {
public:
    using value_type = T;

    optional() = default;
    optional(const T& value) : m_value(value), m_present(true) {}  // NOLINT: implicit like std::optional
    optional(T&& value) : m_value(std::move(value)), m_present(true) {}

    optional& operator=(const T& value) {
        m_value = value;
        m_present = true;
        return *this;
    }
    optional& operator=(T&& value) {
        m_value = std::move(value);
        m_present = true;
        return *this;
    }

    bool has_value() const noexcept { return m_present; }
    explicit operator bool() const noexcept { return m_present; }

    T& value() {
        if (!m_present) {
            throw std::bad_optional_access();
        }
        return m_value;
    }
    const T& value() const {
        if (!m_present) {
            throw std::bad_optional_access();
        }
        return m_value;
    }
    template <typename U>
    T value_or(U&& fallback) const {
        return m_present ? m_value : static_cast<T>(std::forward<U>(fallback));
    }

    T& operator*() noexcept { return m_value; }
    const T& operator*() const noexcept { return m_value; }
    T* operator->() noexcept { return &m_value; }
    const T* operator->() const noexcept { return &m_value; }

    /// Marks the member present and gives its storage, for decoders that write in place.
    T& emplace() {
        m_value = T{};
        m_present = true;
        return m_value;
    }

    void reset() {
        m_value = T{};
        m_present = false;
    }

    friend bool operator==(const optional& lhs, const optional& rhs) {
        return lhs.m_present == rhs.m_present && (!lhs.m_present || lhs.m_value == rhs.m_value);
    }
    friend bool operator!=(const optional& lhs, const optional& rhs) { return !(lhs == rhs); }

private:
    T m_value{};
    bool m_present{false};
};

}  // namespace com
}  // namespace eb

#endif  // EB_COM_OPTIONAL_H
