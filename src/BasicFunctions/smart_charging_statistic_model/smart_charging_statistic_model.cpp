/*
 * Implements the lazily created singleton statistic model. Instance builds the model and runs
 * Init, which registers the v1 and v2 schemas and installs a fresh reset marker whose changes are
 * forwarded to the model's observers. Get and EachElement handle the marker apart from the three
 * collections and are explicitly instantiated for the four element types. Export writes all
 * collections and the marker with the version-1 schema, while import deserialises, clears the
 * collections and sorts each element by its dynamic type. Vehicle readings are serialised by a
 * separate serializer and prefixed with the hash trailer of the statistic text they belong to.
 */
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_model.h"

#include "BasicFunctions/model/murmur_hash.h"
#include "BasicFunctions/model/serializer.h"
#include "BasicFunctions/smart_charging_statistic_model/charging_historie_element.h"
#include "BasicFunctions/smart_charging_statistic_model/power_curve_element.h"
#include "BasicFunctions/smart_charging_statistic_model/power_plan_element.h"
#include "BasicFunctions/smart_charging_statistic_model/reset_to_factory_data_element.h"
#include "BasicFunctions/smart_charging_statistic_model/smart_charging_statistic_schema.h"
#include "BasicFunctions/smart_charging_statistic_model/vehicle_reading_element.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace basic_functions {
namespace smart_charging_statistic_model {

SmartChargingStatisticModel* SmartChargingStatisticModel::m_instance = nullptr;

SmartChargingStatisticModel* SmartChargingStatisticModel::Instance() {
    if (m_instance == nullptr) {
        // Construction and Init are two steps; Init gives the model its serializer and marker, and
        // ExportResources and ImportResources dereference m_serializer without a check.
        m_instance = new SmartChargingStatisticModel();
        m_instance->Init();
    }
    return m_instance;
}

void SmartChargingStatisticModel::Reset() {
    // delete on a null pointer does nothing, so calling Reset when no model exists, or twice in a
    // row, leaves m_instance null.
    delete m_instance;
    m_instance = nullptr;
}

SmartChargingStatisticModel::SmartChargingStatisticModel() = default;

SmartChargingStatisticModel::~SmartChargingStatisticModel() = default;

void SmartChargingStatisticModel::Init() {
    m_serializer = std::make_unique<model::serialize::Serializer>();
    m_serializer->RegisterSchema(std::make_unique<v1::SmartChargingStatisticSchema>());
    m_serializer->RegisterSchema(std::make_unique<v2::SmartChargingStatisticSchema>());

    // Each new model gets a marker of its own; the empty id leaves the choice of the id to the
    // element.
    const auto marker = std::make_shared<ResetToFactoryDataElement>("");
    marker->Added();
    SetResetMarker(marker);
}

void SmartChargingStatisticModel::SetResetMarker(const std::shared_ptr<ResetToFactoryDataElement>& marker) {
    // The lambda captures this, so the registration must not outlive the model. Move-assigning it
    // into m_reset_to_factory_data_observer destroys the registration object of the previous
    // marker.
    std::unique_ptr<model::ElementObserverReference> forward = marker->RegisterObserver([this](const std::string& id) {
        NotifyObservers<ResetToFactoryDataElement>(model::ObserverCallback::Update, id);
    });
    m_reset_to_factory_data = marker;
    m_reset_to_factory_data_observer = std::move(forward);
}

template <typename T>
std::shared_ptr<T> SmartChargingStatisticModel::Get(const std::string& id) const {
    if constexpr (std::is_same_v<T, ResetToFactoryDataElement>) {
        // Only an exact id match returns the marker, so an id kept from a marker that import has
        // since replaced gives null.
        return m_reset_to_factory_data && m_reset_to_factory_data->GetID() == id ? m_reset_to_factory_data : nullptr;
    } else {
        return GetResource<T>().Get(id);
    }
}

template <typename T>
void SmartChargingStatisticModel::EachElement(const std::function<void(const T&)>& fn) const {
    if constexpr (std::is_same_v<T, ResetToFactoryDataElement>) {
        // Held for the call: fn may replace the marker.
        const std::shared_ptr<T> marker = m_reset_to_factory_data;
        fn(*marker);
    } else {
        // A copy: fn may change the collection.
        for (const std::shared_ptr<T>& element : GetResource<T>().GetAll()) {
            fn(*element);
        }
    }
}

// The template bodies exist only in this .cpp, so every T that callers use with Get or EachElement
// must be listed below, or linking fails.
#define ZUL_SCS_MODEL_ACCESS(T)                                                                \
    template std::shared_ptr<T> SmartChargingStatisticModel::Get<T>(const std::string&) const; \
    template void SmartChargingStatisticModel::EachElement<T>(const std::function<void(const T&)>&) const;

ZUL_SCS_MODEL_ACCESS(ChargingHistorieElement)
ZUL_SCS_MODEL_ACCESS(PowerCurveElement)
ZUL_SCS_MODEL_ACCESS(PowerPlanElement)
ZUL_SCS_MODEL_ACCESS(ResetToFactoryDataElement)

#undef ZUL_SCS_MODEL_ACCESS

std::pair<std::string, bool> SmartChargingStatisticModel::ExportResources() const {
    return ExportResources(nullptr);
}

std::pair<std::string, bool> SmartChargingStatisticModel::ExportResources(
    const ChargingHistorieElement* running) const {
    model::serialize::Serializer::Elements elements;
    // Histories are written in the collection's order, and a running history takes the place of
    // the stored one with the same id.
    for (const auto& history : GetResource<ChargingHistorieElement>().GetAll()) {
        if (running != nullptr && history->GetID() == running->GetID()) {
            // running is only a raw pointer, so it is copied into a new const element that
            // elements can hold by shared pointer; the stored history is left untouched.
            elements.push_back(std::make_shared<const ChargingHistorieElement>(*running));
        } else {
            elements.push_back(history);
        }
    }
    const auto append = [&elements](const auto& resource) {
        for (const auto& element : resource.GetAll()) {
            elements.push_back(element);
        }
    };
    append(GetResource<PowerCurveElement>());
    append(GetResource<PowerPlanElement>());
    // The marker is appended unconditionally, so every exported text carries one marker record
    // after the plans.
    elements.push_back(m_reset_to_factory_data);
    // Version 2 stays for reading: the statistic keeps the form every build reads.
    return m_serializer->Serialize(elements, m_serializer->SchemaForVersion(1));
}

bool SmartChargingStatisticModel::ImportResources(const std::string& text) {
    return ImportResources(text, nullptr);
}

bool SmartChargingStatisticModel::ImportResources(const std::string& text, VehicleReadings* readings) {
    // Deserialising happens before Clear, so a text that fails to parse returns false with the
    // collections unchanged.
    const auto read = m_serializer->DeSerialize(text);
    if (!read.second) {
        return false;
    }
    // From here on the collections hold only what the text holds; a text without a marker record
    // keeps the current marker, since only SetResetMarker below replaces it.
    Clear();
    if (readings != nullptr) {
        readings->clear();
    }
    for (const std::shared_ptr<model::Element>& element : read.first) {
        // Before the histories: a reading is one by its type.
        if (auto reading = std::dynamic_pointer_cast<VehicleReadingElement>(element)) {
            // When readings is null, the readings of a version-2 text are dropped and never added
            // as histories.
            if (readings != nullptr) {
                readings->push_back(std::move(reading));
            }
        } else if (auto history = std::dynamic_pointer_cast<ChargingHistorieElement>(element)) {
            GetResource<ChargingHistorieElement>().Add(std::move(history));
        } else if (auto curve = std::dynamic_pointer_cast<PowerCurveElement>(element)) {
            GetResource<PowerCurveElement>().Add(std::move(curve));
        } else if (auto plan = std::dynamic_pointer_cast<PowerPlanElement>(element)) {
            GetResource<PowerPlanElement>().Add(std::move(plan));
        } else if (auto marker = std::dynamic_pointer_cast<ResetToFactoryDataElement>(element)) {
            // If a text holds several marker records, each call replaces the previous one, so the
            // last record wins.
            SetResetMarker(marker);
        }
    }
    return true;
}

namespace {

const model::serialize::Serializer& ReadingsSerializer() {
    // Never destroyed: the recorder saves the readings while the process exits.
    static const auto& serializer = *[] {
        // The serializer is built on the first call and knows only the readings schema, so it
        // cannot read a statistic text.
        auto* made = new model::serialize::Serializer();
        made->RegisterSchema(std::make_unique<readings::VehicleReadingsSchema>());
        return made;
    }();
    return serializer;
}

}  // namespace

std::pair<std::string, bool> SmartChargingStatisticModel::ExportReadings(const VehicleReadings& readings,
                                                                         const std::string& statistic) {
    auto record =
        ReadingsSerializer().Serialize(model::serialize::Serializer::Elements(readings.begin(), readings.end()));
    // The trailer of the statistic text goes in front of the records. ImportReadings strips
    // exactly kTrailerLength bytes from the front, so the two lengths must agree. Any change to
    // the statistic text changes this prefix, and the Serialize flag is returned unchanged.
    record.first.insert(0, model::serialize::HashTrailerOf(statistic));
    return record;
}

SmartChargingStatisticModel::ReadingsRead SmartChargingStatisticModel::ImportReadings(const std::string& text,
                                                                                      const std::string& statistic,
                                                                                      VehicleReadings& readings) {
    constexpr std::size_t kTie = model::serialize::Serializer::kTrailerLength;
    // A text shorter than the prefix cannot hold it, so it is reported as unreadable before any
    // parsing.
    if (text.size() < kTie) {
        return ReadingsRead::kUnreadable;
    }
    // The records are parsed before the prefix is compared, so a damaged text reports kUnreadable
    // even when its prefix also fails to match.
    const auto read = ReadingsSerializer().DeSerialize(text.substr(kTie));
    if (!read.second) {
        return ReadingsRead::kUnreadable;
    }
    VehicleReadings found;
    for (const std::shared_ptr<model::Element>& element : read.first) {
        auto reading = std::dynamic_pointer_cast<const VehicleReadingElement>(element);
        if (!reading) {
            // A single element that is not a reading makes the whole text unreadable; the readings
            // gathered so far are dropped with found.
            return ReadingsRead::kUnreadable;
        }
        found.push_back(std::move(reading));
    }
    // The tie is checked only after a full parse. A well-formed text of another statistic gives
    // kOfAnotherStatistic and leaves readings untouched.
    if (text.compare(0, kTie, model::serialize::HashTrailerOf(statistic)) != 0) {
        return ReadingsRead::kOfAnotherStatistic;
    }
    // readings is replaced all at once and only on kRead, so the caller never sees a partial list.
    readings = std::move(found);
    return ReadingsRead::kRead;
}

}  // namespace smart_charging_statistic_model
}  // namespace basic_functions
