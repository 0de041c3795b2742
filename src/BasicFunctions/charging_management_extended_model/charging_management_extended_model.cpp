#include "BasicFunctions/charging_management_extended_model/charging_management_extended_model.h"

#include "BasicFunctions/charging_management_extended_model/charging_profile_element.h"
#include "BasicFunctions/charging_management_extended_model/charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/next_charging_timer_element.h"
#include "BasicFunctions/charging_management_extended_model/preferred_charging_time_element.h"
#include "BasicFunctions/charging_management_extended_model/reset_to_factory_data_element.h"
#include "BasicFunctions/charging_management_extended_model/setting_element.h"
#include "BasicFunctions/charging_management_extended_model/switch_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_control_element.h"
#include "BasicFunctions/charging_management_extended_model/value_indication_element.h"
#include "BasicFunctions/model/serializer.h"

#include <type_traits>

namespace basic_functions {
namespace charging_management_extended_model {

ChargingManagementExtendedModel* ChargingManagementExtendedModel::m_instance = nullptr;

ChargingManagementExtendedModel* ChargingManagementExtendedModel::Instance() {
    if (m_instance == nullptr) {
        m_instance = new ChargingManagementExtendedModel();
        m_instance->Init();
    }
    return m_instance;
}

void ChargingManagementExtendedModel::Reset() {
    delete m_instance;
    m_instance = nullptr;
}

ChargingManagementExtendedModel::ChargingManagementExtendedModel() = default;

ChargingManagementExtendedModel::~ChargingManagementExtendedModel() = default;

void ChargingManagementExtendedModel::Init() {
    m_serializer = std::make_unique<model::serialize::Serializer>();

    m_next_charging_timer = std::make_shared<NextChargingTimerElement>("");
    m_next_charging_timer->SetSkipTimerState(SwitchControlElement::SwitchValue::timerActive);
    m_next_charging_timer->Added();
    m_next_charging_timer_observer = Forward(*m_next_charging_timer);

    m_settings = std::make_shared<SettingElement>("");
    m_settings->Added();
    m_settings_observer = Forward(*m_settings);

    m_reset_to_factory_data = std::make_shared<ResetToFactoryDataElement>("");
    m_reset_to_factory_data->Added();
    m_reset_to_factory_data_observer = Forward(*m_reset_to_factory_data);
}

template <typename T>
std::unique_ptr<model::ElementObserverReference> ChargingManagementExtendedModel::Forward(T& element) {
    return element.RegisterObserver(
        [this](const std::string& id) { NotifyObservers<T>(model::ObserverCallback::Update, id); });
}

template <typename T>
const std::shared_ptr<T>* ChargingManagementExtendedModel::SingleElement() const noexcept {
    if constexpr (std::is_same_v<T, NextChargingTimerElement>) {
        return &m_next_charging_timer;
    } else if constexpr (std::is_same_v<T, SettingElement>) {
        return &m_settings;
    } else if constexpr (std::is_same_v<T, ResetToFactoryDataElement>) {
        return &m_reset_to_factory_data;
    } else {
        return nullptr;
    }
}

template <typename T>
std::shared_ptr<T> ChargingManagementExtendedModel::Get(const std::string& id) const {
    if constexpr (kIsSingleElement<T>) {
        const std::shared_ptr<T>& element = *SingleElement<T>();
        return element && element->GetID() == id ? element : nullptr;
    } else {
        return GetResource<T>().Get(id);
    }
}

template <typename T>
void ChargingManagementExtendedModel::EachElement(const std::function<void(const T&)>& fn) const {
    if constexpr (kIsSingleElement<T>) {
        // Held for the call: fn may replace the element.
        const std::shared_ptr<T> element = *SingleElement<T>();
        if (element) {
            fn(*element);
        }
    } else {
        // A copy: fn may change the collection.
        for (const std::shared_ptr<T>& element : GetResource<T>().GetAll()) {
            fn(*element);
        }
    }
}

#define ZUL_CME_MODEL_ACCESS(T)                                                                    \
    template std::shared_ptr<T> ChargingManagementExtendedModel::Get<T>(const std::string&) const; \
    template void ChargingManagementExtendedModel::EachElement<T>(const std::function<void(const T&)>&) const;

ZUL_CME_MODEL_ACCESS(ChargingProfileElement)
ZUL_CME_MODEL_ACCESS(ChargingTimerElement)
ZUL_CME_MODEL_ACCESS(NextChargingTimerElement)
ZUL_CME_MODEL_ACCESS(PreferredChargingTimeElement)
ZUL_CME_MODEL_ACCESS(ResetToFactoryDataElement)
ZUL_CME_MODEL_ACCESS(SettingElement)
ZUL_CME_MODEL_ACCESS(SwitchControlElement)
ZUL_CME_MODEL_ACCESS(ValueControlElement)
ZUL_CME_MODEL_ACCESS(ValueIndicationElement)

#undef ZUL_CME_MODEL_ACCESS

}  // namespace charging_management_extended_model
}  // namespace basic_functions
