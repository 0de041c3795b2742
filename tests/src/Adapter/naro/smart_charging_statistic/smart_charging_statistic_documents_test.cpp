/*
 * Checks the SmartChargingStatistic service documents in kDocuments. ExpectServedDocuments
 * compares the service document and its four resource documents with a table of names and two
 * numbers for each. The second test parses each resource document and lists the method names under
 * endpoints.element.
 */
#include "Adapter/naro/smart_charging_statistic/smart_charging_statistic_documents.h"

#include "support/served_documents.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace {

using adapter::naro::smart_charging_statistic::kDocuments;

TEST(SmartChargingStatisticDocumentsTest, ServiceAndFourResourcesAsServed) {
    // The currency fields' descriptions hold the euro sign.
    const std::vector<test_support::ExpectedDocument> expected = {
        {"SmartChargingStatistic", 8139, 2},
        {"chargingHistories", 3419, 1},
        {"powerCurves", 1818, 1},
        {"powerPlans", 1364, 0},
        {"resetToFactoryDatas", 1391, 0},
    };
    test_support::ExpectServedDocuments(kDocuments, expected);
}

// Deleting is listed for the statistic's elements and refused by them.
TEST(SmartChargingStatisticDocumentsTest, ElementMethodsListed) {
    // The index follows the order of the expected table above, where 0 is the service document.
    const struct {
        std::size_t index;
        const char* resource;
        nlohmann::json methods;
    } cases[] = {
        {1, "chargingHistories", {"delete", "get"}},
        {2, "powerCurves", {"delete", "get"}},
        {3, "powerPlans", {"delete", "get"}},
        {4, "resetToFactoryDatas", {"get", "post"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        // Each `at` throws if its key is missing, and the test then fails on the exception.
        const auto element =
            nlohmann::json::parse(kDocuments.at(c.index).text).at(c.resource).at("endpoints").at("element");
        // A default nlohmann::json object iterates its keys in sorted order, so the collected
        // names come out alphabetical, as the cases list them.
        nlohmann::json methods = nlohmann::json::array();
        for (const auto& item : element.items()) {
            methods.push_back(item.key());
        }
        EXPECT_EQ(methods, c.methods);
    }
}

}  // namespace
