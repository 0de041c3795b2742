// The element class pattern checks, run on the sample element so that the
// checks themselves are known to work before the models' classes use them.

#include "support/element_pattern.h"

#include "support/sample_element.h"

#include <limits>

namespace test_support {

// Gives ElementPatternTest its inputs for SampleElement: the spec name, the error type, the
// deep-copy switch, the property names, a factory, and setters that are expected to be accepted or
// refused.
template <>
struct ElementPatternTraits<SampleElement> {
    static constexpr const char* kSpecName = "samples";
    static constexpr auto kErrorType = basic_functions::error_code::Resource::ValueControls;
    static constexpr bool kHasDeepCopy = true;

    static std::vector<std::string> PropertyNames() {
        // Listed in alphabetical order.
        return {"count", "flag", "level", "name", "peer", "peers", "ratio", "tags", "values"};
    }
    static std::unique_ptr<SampleElement> Make(const std::string& id) { return std::make_unique<SampleElement>(id); }
    // Changes one property, count to 42, and returns the Property value that names it.
    static SampleElement::Property SetOne(SampleElement& element) {
        element.SetCount(42);
        return SampleElement::Property::Count;
    }
    static void Fill(SampleElement& element) {
        // 3000 is the largest count used, and 3001 appears among the refused setters below.
        element.SetCount(3000);
        element.SetLevel(SampleElement::Level::High);
        element.SetName("filled");
        element.SetTags({"a", "b"});
    }
    static std::vector<RefusedSetter<SampleElement>> RefusedSetters() {
        // Each entry pairs a label with one call that SampleElement must refuse: counts on both
        // sides of the accepted range, a level given by another name or left empty, a NaN ratio
        // and a null peer.
        return {
            {"count -1", [](SampleElement& e) { return e.SetCount(-1); }},
            {"count 3001", [](SampleElement& e) { return e.SetCount(3001); }},
            {"level of another name", [](SampleElement& e) { return e.SetLevel("High"); }},
            {"level empty", [](SampleElement& e) { return e.SetLevel(""); }},
            {"ratio NaN", [](SampleElement& e) { return e.SetRatio(std::numeric_limits<double>::quiet_NaN()); }},
            {"null peer", [](SampleElement& e) { return e.AddPeer(nullptr); }},
        };
    }
};

// Runs the typed pattern suite once for SampleElement, under the prefix Sample.
INSTANTIATE_TYPED_TEST_SUITE_P(Sample, ElementPatternTest, ::testing::Types<SampleElement>);

}  // namespace test_support
