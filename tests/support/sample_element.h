/*
 * Holds nine properties of different value kinds; each setter stores the value, sets the
 * property's bit in the Element base and notifies observers. The property numbers 1 to 9 are both
 * the bit indices and the bounds of the loops in Update, CopyValues and operator==. Copies go
 * through CopyValues, which copies every value but adds set bits only for the source's set
 * properties. ClearProperty restores a value from a freshly built default element. Names and
 * properties map both ways through static EnumMaps, with "unknown" and Property{10} for anything
 * unmapped.
 */
#ifndef ZUL_TEST_SUPPORT_SAMPLE_ELEMENT_H
#define ZUL_TEST_SUPPORT_SAMPLE_ELEMENT_H

// A small element class built by the element class pattern, with one
// property of every record encoding. The framework's own tests, the record
// fuzzer and the benchmarks use it in place of a model's elements.

#include "BasicFunctions/model/element.h"
#include "BasicFunctions/model/enum_map.h"
#include "BasicFunctions/model/error_code.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test_support {

class SampleElement : public basic_functions::model::Element {
public:
    // Numbered in alphabetical order of the names.
    enum class Property : std::uint64_t {
        // These numbers are passed to Element as bit indices, and the loops below run p from 1 to
        // 9, so a new property needs those loops, CopyProperty and the name map extended.
        Count = 1,
        Flag = 2,
        Level = 3,
        Name = 4,
        Peer = 5,
        Peers = 6,
        Ratio = 7,
        Tags = 8,
        Values = 9,
    };
    enum class Level : int { Low = 0, High = 1 };

    // SetCount accepts 0 to 3000 inclusive.
    static constexpr long kMaxCount = 3000;

    static const std::string& ToString(Property property) {
        static const std::string unknown = "unknown";
        // An unmapped value such as Property{10} yields the static "unknown" rather than failing.
        return m_properties_enum_map.Contains(property) ? m_properties_enum_map.GetName(property) : unknown;
    }
    static Property FromString(const std::string& name) {
        // An unknown name yields Property{10}, one past the last, which ClearProperty ignores and
        // CopyProperty matches no case for.
        return m_properties_enum_map.Contains(name) ? m_properties_enum_map.GetValue(name) : Property{10};
    }
    // A null pointer is read as an empty name and looked up like any other.
    static Property FromString(const char* name) { return FromString(std::string(name != nullptr ? name : "")); }
    static basic_functions::error_code::Resource ErrorType() {
        return basic_functions::error_code::Resource::ValueControls;
    }

    explicit SampleElement(const std::string& id) : Element(id) {}
    // The bool that init returns is ignored; the element is built either way.
    SampleElement(const std::string& id, const std::function<bool(SampleElement&)>& init) : Element(id) { init(*this); }
    // Copies values and set bits but not the hook counters, which start again at zero.
    SampleElement(const SampleElement& other) : Element(other.GetID()) { CopyValues(other); }
    // Peer pointers are copied, so the copy refers to the same peer objects as this one.
    std::unique_ptr<SampleElement> DeepCopy(const std::string& id) const {
        auto copy = std::make_unique<SampleElement>(id);
        copy->CopyValues(*this);
        return copy;
    }

    const std::string& GetSpecName() const override {
        static const std::string name = "samples";
        return name;
    }

    long GetCount() const { return m_count; }
    bool IsFlag() const { return m_flag; }
    Level GetLevel() const { return m_level; }
    const std::string& GetLevelString() const { return m_level_map.GetName(m_level); }
    const std::string& GetName() const { return m_name; }
    std::shared_ptr<SampleElement> GetPeer() const { return m_peer; }
    std::vector<std::shared_ptr<SampleElement>> GetPeers() const { return m_peers; }
    double GetRatio() const { return m_ratio; }
    const std::vector<std::string>& GetTags() const { return m_tags; }
    const std::vector<long>& GetValues() const { return m_values; }

    // An out-of-range count returns false without storing or marking: 3000 is accepted, 3001 and
    // -1 are refused.
    bool SetCount(long count) { return count >= 0 && count <= kMaxCount && Store(m_count, count, Property::Count); }
    bool SetFlag(bool flag) { return Store(m_flag, flag, Property::Flag); }
    bool SetLevel(Level level) { return Store(m_level, level, Property::Level); }
    // An unknown level name returns false and changes nothing.
    bool SetLevel(const std::string& name) {
        return m_level_map.Contains(name) && SetLevel(m_level_map.GetValue(name));
    }
    bool SetName(const std::string& name) { return Store(m_name, name, Property::Name); }
    bool SetPeer(const std::shared_ptr<SampleElement>& peer) { return Store(m_peer, peer, Property::Peer); }
    // Appends rather than replaces, and marks Peers on each call; a null peer is refused.
    bool AddPeer(const std::shared_ptr<SampleElement>& peer) {
        if (!peer) {
            return false;
        }
        m_peers.push_back(peer);
        return Mark(Property::Peers);
    }
    // NaN is refused; stored, it would make an element unequal to its own copy, since operator==
    // compares m_ratio with ==. Infinities are accepted.
    bool SetRatio(double ratio) { return !std::isnan(ratio) && Store(m_ratio, ratio, Property::Ratio); }
    bool SetTags(const std::vector<std::string>& tags) { return Store(m_tags, tags, Property::Tags); }
    bool SetValues(const std::vector<long>& values) { return Store(m_values, values, Property::Values); }

    bool IsPropertySet(Property property) const { return Element::IsPropertySet(Bit(property)); }
    void MarkPropertyAsSet(Property property) { Element::MarkPropertyAsSet(Bit(property)); }
    // A default element, with id "-", supplies the reset value before the bit is cleared and
    // observers are notified.
    void ClearProperty(Property property) {
        if (!m_properties_enum_map.Contains(property)) {
            return;
        }
        const SampleElement defaults("-");
        CopyProperty(defaults, property);
        Element::ClearProperty(Bit(property));
        NotifyObservers();
    }

    // Copies only the properties set in other; the others keep their value and set state. Marking
    // here goes through MarkPropertyAsSet, which does not notify, so observers hear one
    // NotifyObservers between BeginUpdate and FinishUpdate.
    bool Update(const SampleElement& other) {
        BeginUpdate();
        for (std::uint64_t p = 1; p <= 9; ++p) {
            const auto property = static_cast<Property>(p);
            if (other.IsPropertySet(property)) {
                CopyProperty(other, property);
                MarkPropertyAsSet(property);
            }
        }
        NotifyObservers();
        FinishUpdate();
        return true;
    }

    // Peers are equal when both pointers are null, the same pointer, or both non-null with equal
    // elements. The set bits must match too, so a property left at its default differs from the
    // same value set explicitly.
    bool operator==(const SampleElement& other) const {
        const auto same_peer = [](const std::shared_ptr<SampleElement>& a, const std::shared_ptr<SampleElement>& b) {
            return a == b || (a && b && *a == *b);
        };
        if (m_peers.size() != other.m_peers.size()) {
            return false;
        }
        for (std::size_t i = 0; i < m_peers.size(); ++i) {
            if (!same_peer(m_peers[i], other.m_peers[i])) {
                return false;
            }
        }
        for (std::uint64_t p = 1; p <= 9; ++p) {
            if (IsPropertySet(static_cast<Property>(p)) != other.IsPropertySet(static_cast<Property>(p))) {
                return false;
            }
        }
        return m_count == other.m_count && m_flag == other.m_flag && m_level == other.m_level &&
               m_name == other.m_name && same_peer(m_peer, other.m_peer) && m_ratio == other.m_ratio &&
               m_tags == other.m_tags && m_values == other.m_values;
    }
    bool operator!=(const SampleElement& other) const { return !(*this == other); }

    // These hooks only count their calls.
    void Added() { ++added_calls; }
    void Removed() { ++removed_calls; }

    // Hook calls, for resource tests.
    int added_calls = 0;
    int removed_calls = 0;

private:
    static unsigned char Bit(Property property) { return static_cast<unsigned char>(property); }

    // Every setter that passes its own checks ends here and returns true, so a setter returns
    // false only from its own check.
    bool Mark(Property property) {
        Element::MarkPropertyAsSet(Bit(property));
        NotifyObservers();
        return true;
    }
    template <typename V>
    bool Store(V& field, const V& value, Property property) {
        field = value;
        return Mark(property);
    }

    // Copies all nine values whether set or not, but only adds bits for the properties set in
    // other; bits already set here are kept. MarkPropertyAsSet does not notify.
    void CopyValues(const SampleElement& other) {
        for (std::uint64_t p = 1; p <= 9; ++p) {
            CopyProperty(other, static_cast<Property>(p));
            if (other.IsPropertySet(static_cast<Property>(p))) {
                MarkPropertyAsSet(static_cast<Property>(p));
            }
        }
    }
    // There is no default case: a value outside 1 to 9 copies nothing.
    void CopyProperty(const SampleElement& other, Property property) {
        switch (property) {
            case Property::Count:
                m_count = other.m_count;
                break;
            case Property::Flag:
                m_flag = other.m_flag;
                break;
            case Property::Level:
                m_level = other.m_level;
                break;
            case Property::Name:
                m_name = other.m_name;
                break;
            case Property::Peer:
                m_peer = other.m_peer;
                break;
            case Property::Peers:
                m_peers = other.m_peers;
                break;
            case Property::Ratio:
                m_ratio = other.m_ratio;
                break;
            case Property::Tags:
                m_tags = other.m_tags;
                break;
            case Property::Values:
                m_values = other.m_values;
                break;
        }
    }

    long m_count = 0;
    bool m_flag = false;
    Level m_level = Level::Low;
    std::string m_name;
    std::shared_ptr<SampleElement> m_peer;
    std::vector<std::shared_ptr<SampleElement>> m_peers;
    double m_ratio = 0.0;
    std::vector<std::string> m_tags;
    std::vector<long> m_values;

    // Static inline: one map per program, shared by GetLevelString and SetLevel(string).
    static inline const basic_functions::model::EnumMap<Level> m_level_map{{Level::Low, "low"}, {Level::High, "high"}};
    static inline const basic_functions::model::EnumMap<Property> m_properties_enum_map{
        {Property::Count, "count"}, {Property::Flag, "flag"}, {Property::Level, "level"},
        {Property::Name, "name"},   {Property::Peer, "peer"}, {Property::Peers, "peers"},
        {Property::Ratio, "ratio"}, {Property::Tags, "tags"}, {Property::Values, "values"},
    };
};

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_SAMPLE_ELEMENT_H
