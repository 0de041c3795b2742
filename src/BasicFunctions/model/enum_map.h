#ifndef BASIC_FUNCTIONS_MODEL_ENUM_MAP_H
#define BASIC_FUNCTIONS_MODEL_ENUM_MAP_H

#include <initializer_list>
#include <set>
#include <string>
#include <type_traits>
#include <utility>

namespace basic_functions {
namespace model {

/// Two-way table between the values of enumeration E and their texts.
///
/// Built once during static initialisation and only read afterwards, so any
/// thread may look up without a lock. Names match exactly: case-sensitive,
/// whole text, no trimming. Each name text is stored once; the two sets
/// point into each other (set entries never move).
template <typename E>
class EnumMap {
public:
    /// Orders name entries by the name alone.
    struct CmpA {
        using is_transparent = void;
        bool operator()(const std::pair<const std::string, const E*>& a,
                        const std::pair<const std::string, const E*>& b) const noexcept {
            return a.first < b.first;
        }
        bool operator()(const std::pair<const std::string, const E*>& a, const std::string& b) const noexcept {
            return a.first < b;
        }
        bool operator()(const std::string& a, const std::pair<const std::string, const E*>& b) const noexcept {
            return a < b.first;
        }
    };

    /// Orders value entries by the value alone, as its underlying type.
    struct CmpB {
        using is_transparent = void;
        using Underlying = std::underlying_type_t<E>;
        bool operator()(const std::pair<const E, const std::string*>& a,
                        const std::pair<const E, const std::string*>& b) const noexcept {
            return static_cast<Underlying>(a.first) < static_cast<Underlying>(b.first);
        }
        bool operator()(const std::pair<const E, const std::string*>& a, E b) const noexcept {
            return static_cast<Underlying>(a.first) < static_cast<Underlying>(b);
        }
        bool operator()(E a, const std::pair<const E, const std::string*>& b) const noexcept {
            return static_cast<Underlying>(a) < static_cast<Underlying>(b.first);
        }
    };

    /// Each {value, name} pair in list order. A repeated name comes to stand
    /// for the later value; a repeated value keeps its first name.
    EnumMap(std::initializer_list<std::pair<const E, const char*>> entries) {
        for (const auto& entry : entries) {
            const auto name_entry = m_by_name.insert({std::string(entry.second), nullptr}).first;
            const auto value_entry = m_by_value.insert({entry.first, &name_entry->first}).first;
            // Only the pointer changes; the ordering key stays untouched.
            const_cast<const E*&>(name_entry->second) = &value_entry->first;
        }
    }

    EnumMap(const EnumMap&) = delete;
    EnumMap& operator=(const EnumMap&) = delete;

    bool Contains(const std::string& name) const noexcept { return m_by_name.count(name) == 1; }
    bool Contains(E value) const noexcept { return m_by_value.count(value) == 1; }

    /// The value of a name for which Contains(name) is true (E{} otherwise).
    E GetValue(const std::string& name) const noexcept {
        const auto found = m_by_name.find(name);
        return found == m_by_name.end() ? E{} : *found->second;
    }

    /// The name of a value for which Contains(value) is true (empty otherwise).
    const std::string& GetName(E value) const noexcept {
        static const std::string none;
        const auto found = m_by_value.find(value);
        return found == m_by_value.end() ? none : *found->second;
    }

private:
    std::set<std::pair<const std::string, const E*>, CmpA> m_by_name;
    std::set<std::pair<const E, const std::string*>, CmpB> m_by_value;
};

}  // namespace model
}  // namespace basic_functions

#endif  // BASIC_FUNCTIONS_MODEL_ENUM_MAP_H
