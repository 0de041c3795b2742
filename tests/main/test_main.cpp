// The main of every GoogleTest program of the project: GoogleTest's own, and
// where CI is set (CI=true, as CI runs) a skipped test fails the program
// unless docs/development.md lists its reason under "Skips CI allows", so
// that a test skipped for a new reason is seen and not counted as passed.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSection = "### Skips CI allows";

bool CiRun() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0' && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

/// The reasons in the first cells (`reason`) of the rows under kSection.
std::vector<std::string> AllowedReasons() {
    std::ifstream doc(ZUL_DEVELOPMENT_DOC);
    std::vector<std::string> reasons;
    bool inside = false;
    std::string line;
    while (std::getline(doc, line)) {
        if (line.rfind('#', 0) == 0) {
            inside = line == kSection;
        } else if (inside && line.rfind("| `", 0) == 0) {
            const auto end = line.find("` |", 3);
            if (end != std::string::npos) {
                reasons.push_back(line.substr(3, end - 3));
            }
        }
    }
    return reasons;
}

/// A reason is allowed as listed, or after what it skips ("late mount: <reason>").
bool Allowed(const std::string& reason, const std::vector<std::string>& allowed) {
    for (const auto& listed : allowed) {
        if (reason == listed ||
            (reason.size() > listed.size() + 2 &&
             reason.compare(reason.size() - listed.size() - 2, std::string::npos, ": " + listed) == 0)) {
            return true;
        }
    }
    return false;
}

class SkipsUnderCi : public testing::EmptyTestEventListener {
public:
    explicit SkipsUnderCi(std::vector<std::string> allowed) : m_allowed(std::move(allowed)) {}

    void OnTestEnd(const testing::TestInfo& test) override {
        const testing::TestResult& result = *test.result();
        for (int i = 0; i < result.total_part_count(); ++i) {
            const testing::TestPartResult& part = result.GetTestPartResult(i);
            if (!part.skipped()) {
                continue;
            }
            std::string reason = part.message();
            reason.erase(0, reason.find_first_not_of(" \n"));
            if (!Allowed(reason, m_allowed)) {
                m_refused.push_back(std::string(test.test_suite_name()) + "." + test.name() + " skipped: \"" + reason +
                                    "\"");
            }
        }
    }

    const std::vector<std::string>& Refused() const { return m_refused; }

private:
    std::vector<std::string> m_allowed;
    std::vector<std::string> m_refused;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    SkipsUnderCi* skips = nullptr;
    if (CiRun()) {
        skips = new SkipsUnderCi(AllowedReasons());
        testing::UnitTest::GetInstance()->listeners().Append(skips);  // owned by GoogleTest
    }
    const int result = RUN_ALL_TESTS();
    if (skips == nullptr || skips->Refused().empty()) {
        return result;
    }
    for (const auto& refused : skips->Refused()) {
        std::cout << "FAILED (skipped under CI) " << refused << "\n";
    }
    std::cout << "A test skipped where CI is set fails the run: make it run here, or list its reason with why under \""
              << kSection << "\" in " << ZUL_DEVELOPMENT_DOC << "\n";
    return 1;
}
