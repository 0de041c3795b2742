#include "src/Adapter/naro/charging_management_extended/cme_loopback.h"

#include <cctype>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using cme_loopback::Error;
using cme_loopback::kService;
using cme_loopback::Model;
namespace model = cme_loopback::model;

// An id as a model read from storage written elsewhere may hold it.
const std::string kUpper = "0C8D3BC8-807F-58EA-B0FB-3CADB3C7AAA0";

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

/// A field of a request body that refers to an element of another resource.
struct ReferenceField {
    const char* name;
    const char* referenced;  // resource of the referenced element
    /// Puts an element with the id into the model, on the queue's worker.
    void (*add)(const std::string& id);
    const char* body;  // "{ref}" stands for the reference
    /// The element written to, its resource and id, on the queue's worker.
    std::pair<const char*, std::string> (*written)();
    /// The id of the element the field refers to; empty for none.
    std::string (*referred)();
};

/// The profile that the list fields are written to: the first one.
std::shared_ptr<model::ChargingProfileElement> WrittenProfile() {
    return Model::Instance()->GetResource<model::ChargingProfileElement>().GetAll().front();
}

std::pair<const char*, std::string> ToProfile() {
    return {"chargingProfiles", WrittenProfile()->GetID()};
}

std::pair<const char*, std::string> ToSetting() {
    return {"settings", Model::Instance()->GetSettings()->GetID()};
}

template <typename T>
std::string FirstId(const std::vector<std::shared_ptr<T>>& list) {
    return list.empty() ? std::string() : list.front()->GetID();
}

const ReferenceField kFields[] = {
    {"chargingTimer", "chargingTimers",
     [](const std::string& id) {
         model::ChargingTimerElement timer(id);
         timer.SetDepartureTime("07:00:00");
         Model::Instance()->Add(timer);
     },
     R"({"chargingTimer":["{ref}"]})", ToProfile, [] { return FirstId(WrittenProfile()->GetChargingTimers()); }},
    {"preferredChargingTime", "preferredChargingTimes",
     [](const std::string& id) {
         model::PreferredChargingTimeElement time(id);
         time.SetStartTime("22:00:00");
         time.SetEndTime("06:00:00");
         Model::Instance()->Add(time);
     },
     R"({"preferredChargingTime":["{ref}"]})", ToProfile,
     [] { return FirstId(WrittenProfile()->GetPreferredChargingTimes()); }},
    {"activeProfile", "chargingProfiles",
     [](const std::string& id) { Model::Instance()->Add(model::ChargingProfileElement(id)); },
     R"({"activeProfile":"{ref}"})", ToSetting,
     [] {
         const auto active = Model::Instance()->GetSettings()->GetActiveProfile();
         return active ? active->GetID() : std::string();
     }},
};

class ReferenceIdsTest : public cme_loopback::CmeLoopback {
protected:
    ReferenceIdsTest() { Create(kService + "/chargingProfiles", R"({"customName":"Home"})"); }

    /// The field written with reference to its element.
    naro_test::HttpAnswer Write(const ReferenceField& field, const std::string& reference) {
        std::pair<const char*, std::string> written;
        OnWorker([&] { written = field.written(); });
        return Send("POST", kService + "/" + written.first + "/" + written.second,
                    cme_loopback::Fill(field.body, {{"ref", reference}}));
    }

    std::string Referred(const ReferenceField& field) {
        std::string id;
        OnWorker([&] { id = field.referred(); });
        return id;
    }
};

// A path finds an element whose model id is upper case by either case of its
// text; a reference in a body finds it the same way, and only it.
TEST_F(ReferenceIdsTest, ReferencesNameAnElementWhateverTheCaseOfItsId) {
    for (const ReferenceField& field : kFields) {
        SCOPED_TRACE(field.name);
        OnWorker([&] { field.add(kUpper); });
        const std::string uri = kService + "/" + field.referenced + "/";
        for (const std::string& reference :
             {uri + Lower(kUpper), Lower(kUpper), uri + kUpper, uri + "0c8D3bC8-807f-58EA-b0fB-3CaDb3c7AaA0"}) {
            const naro_test::HttpAnswer answer = Write(field, reference);
            EXPECT_EQ(answer.status, 200u) << reference << ": " << answer.body;
            EXPECT_EQ(Referred(field), kUpper) << reference;
        }
        // Another UUID names nothing.
        const naro_test::HttpAnswer refused = Write(field, uri + "0c8d3bc8-807f-58ea-b0fb-3cadb3c7aaa1");
        EXPECT_EQ(refused.status, 409u);
        EXPECT_NE(refused.body.find("reason=(Reference Missing)"), std::string::npos) << refused.body;
    }
}

}  // namespace
