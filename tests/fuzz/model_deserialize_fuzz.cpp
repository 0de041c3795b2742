// Feeds arbitrary stored texts to Serializer::DeSerialize and to the whole
// import of the charging model.
//
// The first input byte picks the mode: odd, the rest is the stored text as
// it is (the trailer check sees almost everything); even, the rest is a body
// that gets its correct trailer appended, so the record readers see it.
// Whatever is read must write and read back again; a charging model that
// refuses a text must be left as it was, and one that takes it must export
// a text that imports again to the same export.

#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"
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
using ChargingModel = basic_functions::charging_management_extended_model::ChargingManagementExtendedModel;

const Serializer& TheSerializer() {
    static const Serializer serializer = [] {
        Serializer made;
        made.RegisterSchema(std::make_unique<test_support::SampleSchema>(1));
        made.RegisterSchema(std::make_unique<test_support::SampleSchema>(3));
        return made;
    }();
    return serializer;
}

void CheckSampleSchema(const std::string& text) {
    const KnownElements known{{"known", std::make_shared<test_support::SampleElement>("known")}};
    const Serializer& serializer = TheSerializer();
    const auto read = serializer.DeSerialize(text, &known);
    if (!read.second) {
        return;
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
}

void CheckChargingModelImport(const std::string& text) {
    ChargingModel::Reset();
    ChargingModel& model = *ChargingModel::Instance();
    const auto before = model.ExportResources();
    if (!model.ImportResources(text)) {
        if (model.ExportResources() != before) {
            __builtin_trap();  // a refused text changed the model
        }
        return;
    }
    const auto exported = model.ExportResources();
    if (!exported.second) {
        __builtin_trap();  // an imported model must be storable
    }
    ChargingModel::Reset();
    if (!ChargingModel::Instance()->ImportResources(exported.first) ||
        ChargingModel::Instance()->ExportResources() != exported) {
        __builtin_trap();  // and come back as it was stored
    }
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
    CheckSampleSchema(text);
    CheckChargingModelImport(text);
    return 0;
}
