/*
 * Checks the JSON documents that describe the ChargingManagementExtended service and its nine
 * resources, as kDocuments holds them. ExpectServedDocuments compares the whole list against a
 * name and two numbers per entry. The second test parses single entries by index. It checks which
 * properties a client may post to a collection and which to one of its elements, which fields a
 * post requires, and how references are typed on the write side and in the model.
 */
#include "Adapter/naro/charging_management_extended/charging_management_extended_documents.h"

#include "support/served_documents.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using adapter::naro::charging_management_extended::kDocuments;

// The index follows the order of the expected list below: 0 is the service, 1 chargingProfiles, 4
// preferredChargingTimes and 6 settings. at() throws on an index past the end or on a text that
// fails to parse, and either fails the test.
nlohmann::json Parsed(std::size_t index) {
    return nlohmann::json::parse(kDocuments.at(index).text);
}

TEST(ChargingManagementExtendedDocumentsTest, ServiceAndNineResourcesAsServed) {
    const std::vector<test_support::ExpectedDocument> expected = {
        {"ChargingManagementExtended", 27568, 0},
        {"chargingProfiles", 8655, 0},
        {"chargingTimers", 5081, 0},
        {"nextChargingTimers", 1929, 0},
        {"preferredChargingTimes", 2547, 0},
        {"resetToFactoryData", 1403, 0},
        {"settings", 1313, 0},
        {"switchControls", 2044, 0},
        {"valueControls", 2429, 0},
        {"valueIndications", 2012, 0},
    };
    test_support::ExpectServedDocuments(kDocuments, expected);
    // The document's own version, not the service's 0.3.0.
    EXPECT_EQ(Parsed(0).at("version"), "1");
}

// What a client may write differs between a collection and its elements.
TEST(ChargingManagementExtendedDocumentsTest, WritableFieldsOfElementsAndCollections) {
    const auto profiles = Parsed(1).at("chargingProfiles").at("endpoints");
    const auto& element_post = profiles.at("element").at("post").at("parameters");
    const auto& resource_post = profiles.at("resource").at("post").at("parameters");
    EXPECT_TRUE(element_post.at("properties").contains("preferredChargingTime"));
    EXPECT_FALSE(resource_post.at("properties").contains("preferredChargingTime"));
    // Together with the two contains checks, this ties the element's post to the collection's
    // property count plus one, the extra being preferredChargingTime.
    EXPECT_EQ(element_post.at("properties").size(), resource_post.at("properties").size() + 1);
    // References are written as URIs.
    EXPECT_EQ(resource_post.at("properties").at("chargingTimer").at("items").at("format"), "uri");

    // For preferred times, a create through the collection must name both startTime and endTime,
    // while a post to an element requires nothing, so it may carry any subset of its fields.
    const auto times = Parsed(4).at("preferredChargingTimes").at("endpoints");
    EXPECT_EQ(times.at("resource").at("post").at("parameters").at("required"),
              nlohmann::json::array({"startTime", "endTime"}));
    EXPECT_EQ(times.at("element").at("post").at("parameters").at("required"), nlohmann::json::array());

    const auto settings = Parsed(6).at("settings");
    EXPECT_EQ(settings.at("endpoints").at("element").at("post").at("parameters").at("properties").at("activeProfile"),
              nlohmann::json::parse(R"({"description": "Reference to the active profile.", "format": "uri",
                                        "type": "string"})"));
    // The model describes activeProfile through a '#ref' naming the profile object type, while the
    // post parameters above take the same reference as a URI string.
    EXPECT_EQ(
        settings.at("model").at("properties").at("activeProfile").at("oneOf"),
        nlohmann::json::parse(R"([{"#ref": "ChargingManagementExtended.chargingProfiles.chargingProfileObject"}])"));
}

}  // namespace
