#include "com/someip/answer_budget.h"

#include <chrono>
#include <gtest/gtest.h>

namespace answer_budget_test {

namespace sip = ac::com::someip;
using sip::Answer_bounds;
using sip::Answer_budgets;
using sip::Time;
using std::chrono::milliseconds;

const Time k_start = Time{} + std::chrono::hours(1);
// 1,000 bytes beyond what came, back within a second; 500 held as credit.
const Answer_bounds k_bounds{500, 1000, std::chrono::seconds(1)};

TEST(AnswerBudgetTest, ARequestPaysItsAnswerWhatIsLeftIsCreditAndTheRestTakesTheAllowance) {
    struct Step {
        const char* what;
        milliseconds at;
        std::size_t request;
        std::size_t answer;
        bool sent;
    };
    const Step steps[] = {
        {"no larger than its request", milliseconds(0), 100, 100, true},
        {"a smaller answer leaves 300 as credit", milliseconds(0), 400, 100, true},
        {"a larger one takes the credit", milliseconds(0), 16, 316, true},
        {"then the allowance", milliseconds(0), 16, 1016, true},
        {"spent", milliseconds(0), 16, 17, false},
        {"a request still pays its own", milliseconds(0), 16, 16, true},
        {"a tenth comes back in a tenth of the time", milliseconds(100), 16, 116, true},
        {"and no more", milliseconds(100), 16, 17, false},
        {"credit is held up to its bound", milliseconds(100), 2000, 0, true},
        {"500 of it pay, and the spent allowance none", milliseconds(100), 16, 517, false},
        {"whole again once returned", milliseconds(1100), 16, 1516, true},
        {"larger than credit and allowance together: goes once both are whole", milliseconds(3000), 16, 2516, true},
        {"and the allowance owes the rest", milliseconds(4000), 16, 17, false},
        {"until it came back", milliseconds(5500), 16, 1016, true},
    };
    Answer_budgets budgets(k_bounds, 16);
    for (const Step& step : steps) {
        EXPECT_EQ(budgets.spend(7, step.request, step.answer, k_start + step.at), step.sent) << step.what;
        EXPECT_TRUE(budgets.spend(8, 16, 16, k_start + step.at)) << "another address's own: " << step.what;
    }
}

TEST(AnswerBudgetTest, AFullTableForgetsWholeAllowancesAndNewAddressesShareOneWithoutCredit) {
    Answer_budgets budgets(k_bounds, 4);
    // Addresses 1 to 4 fill the table: 1 and 2 spend their allowances, 3 and 4 hold credit.
    for (const std::uint32_t address : {1U, 2U}) {
        ASSERT_TRUE(budgets.spend(address, 16, 1016, k_start));
    }
    for (const std::uint32_t address : {3U, 4U}) {
        ASSERT_TRUE(budgets.spend(address, 400, 16, k_start));
    }
    // A fifth forgets 3 and 4, whose credit spared allowance only, not 1 and 2.
    EXPECT_TRUE(budgets.spend(5, 16, 516, k_start));
    EXPECT_EQ(budgets.size(), 3U);
    EXPECT_FALSE(budgets.spend(1, 16, 17, k_start)) << "a spent allowance is kept";
    EXPECT_TRUE(budgets.spend(3, 16, 1016, k_start)) << "forgotten: its allowance whole, its credit gone";
    EXPECT_FALSE(budgets.spend(3, 16, 17, k_start));
    // Full again (1, 2, 3, 5 spent): newcomers share one allowance, and what
    // one of them leaves as credit pays nobody else's answers.
    EXPECT_TRUE(budgets.spend(6, 2000, 16, k_start));
    EXPECT_TRUE(budgets.spend(7, 16, 1016, k_start));
    EXPECT_FALSE(budgets.spend(6, 16, 17, k_start));
    EXPECT_EQ(budgets.size(), 4U);
    // Once the kept ones are whole again, a newcomer has room of its own.
    EXPECT_TRUE(budgets.spend(9, 16, 1016, k_start + std::chrono::seconds(1)));
    EXPECT_EQ(budgets.size(), 1U);
}

}  // namespace answer_budget_test
