// Feeds arbitrary stored texts to Serializer::DeSerialize.
//
// The first input byte picks the mode: odd, the rest is the stored text as
// it is (the trailer check sees almost everything); even, the rest is a body
// that gets its correct trailer appended, so the record readers see it.
// Whatever is read must write and read back again.

#include "BasicFunctions/model/murmur_hash.h"
#include "BasicFunctions/model/serializer.h"
#include "support/sample_schema.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

using basic_functions::model::serialize::FormatHashTrailer;
using basic_functions::model::serialize::KnownElements;
using basic_functions::model::serialize::kRecordHashSeed;
using basic_functions::model::serialize::MurmurHash64A;
using basic_functions::model::serialize::Serializer;

const Serializer& TheSerializer() {
    static const Serializer serializer = [] {
        Serializer made;
        made.RegisterSchema(std::make_unique<test_support::SampleSchema>(1));
        made.RegisterSchema(std::make_unique<test_support::SampleSchema>(3));
        return made;
    }();
    return serializer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        text += FormatHashTrailer(MurmurHash64A(text.data(), text.size(), kRecordHashSeed));
    }

    const KnownElements known{{"known", std::make_shared<test_support::SampleElement>("known")}};
    const Serializer& serializer = TheSerializer();
    const auto read = serializer.DeSerialize(text, &known);
    if (!read.second) {
        return 0;
    }

    Serializer::Elements elements(read.first.begin(), read.first.end());
    const auto written =
        serializer.Serialize(elements, serializer.SchemaForVersion(static_cast<unsigned char>(text[0])));
    if (!written.second) {
        __builtin_trap();  // every element read must be writable
    }
    const auto reread = serializer.DeSerialize(written.first, &known);
    if (!reread.second || reread.first.size() != read.first.size()) {
        __builtin_trap();  // and read back whole
    }
    return 0;
}
