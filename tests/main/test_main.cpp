// The main of every GoogleTest program of the project: GoogleTest's own, and
// where CI is set (CI=true, as CI runs) a skipped test fails the program
// unless docs/development.md lists its reason under "Skips CI allows" with
// the test among those that may give it, and a disabled test (DISABLED_)
// fails it too, so that a test that does not run is seen and not counted
// as passed.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const char* kSection = "### Skips CI allows";

bool CiRun() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && *ci != '\0' && std::strcmp(ci, "false") != 0 && std::strcmp(ci, "0") != 0;
}

/// The document that lists the skips: ZUL_SKIPS_DOC, for the checks that
/// plant skips, else the project's.
std::string SkipsDoc() {
    const char* planted = std::getenv("ZUL_SKIPS_DOC");
    return planted != nullptr && *planted != '\0' ? planted : ZUL_DEVELOPMENT_DOC;
}

/// Each reason of the rows under kSection ("| `reason` | `Suite.Test`, `script.sh` | why |")
/// with the tests that may give it.
std::map<std::string, std::set<std::string>> AllowedSkips(const std::string& path) {
    std::ifstream doc(path);
    std::map<std::string, std::set<std::string>> allowed;
    bool inside = false;
    std::string line;
    while (std::getline(doc, line)) {
        if (line.rfind('#', 0) == 0) {
            inside = line == kSection;
            continue;
        }
        const auto end = line.find("` | ", 3);
        if (!inside || line.rfind("| `", 0) != 0 || end == std::string::npos) {
            continue;
        }
        auto& tests = allowed[line.substr(3, end - 3)];
        const auto cell_end = line.find(" |", end + 4);
        const std::string cell = line.substr(end + 4, cell_end == std::string::npos ? cell_end : cell_end - end - 4);
        for (auto open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
            const auto close = cell.find('`', open + 1);
            if (close == std::string::npos) {
                break;
            }
            tests.insert(cell.substr(open + 1, close - open - 1));
            open = close + 1;
        }
    }
    return allowed;
}

bool Disabled(const testing::TestSuite& suite, const testing::TestInfo& test) {
    const auto disabled = [](const char* name) { return std::strncmp(name, "DISABLED_", 9) == 0; };
    return (disabled(suite.name()) || disabled(test.name())) && test.is_reportable() && !test.should_run();
}

class SkipsUnderCi : public testing::EmptyTestEventListener {
public:
    explicit SkipsUnderCi(std::map<std::string, std::set<std::string>> allowed) : m_allowed(std::move(allowed)) {}

    void OnTestEnd(const testing::TestInfo& test) override {
        const testing::TestResult& result = *test.result();
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        for (int i = 0; i < result.total_part_count(); ++i) {
            const testing::TestPartResult& part = result.GetTestPartResult(i);
            if (!part.skipped()) {
                continue;
            }
            std::string reason = part.message();
            reason.erase(0, reason.find_first_not_of(" \n"));
            const auto listed = m_allowed.find(reason);
            if (listed == m_allowed.end()) {
                m_refused.push_back(name + " skipped for a reason not listed: \"" + reason + "\"");
            } else if (listed->second.count(name) == 0) {
                m_refused.push_back(name + " skipped: \"" + reason + "\", which it is not listed as giving");
            }
        }
    }

    void OnTestProgramEnd(const testing::UnitTest& unit) override {
        for (int i = 0; i < unit.total_test_suite_count(); ++i) {
            const testing::TestSuite& suite = *unit.GetTestSuite(i);
            for (int j = 0; j < suite.total_test_count(); ++j) {
                const testing::TestInfo& test = *suite.GetTestInfo(j);
                if (Disabled(suite, test)) {
                    m_refused.push_back(std::string(suite.name()) + "." + test.name() + " disabled");
                }
            }
        }
    }

    const std::vector<std::string>& Refused() const { return m_refused; }

private:
    std::map<std::string, std::set<std::string>> m_allowed;
    std::vector<std::string> m_refused;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    SkipsUnderCi* skips = nullptr;
    const std::string doc = SkipsDoc();
    if (CiRun()) {
        skips = new SkipsUnderCi(AllowedSkips(doc));
        testing::UnitTest::GetInstance()->listeners().Append(skips);  // owned by GoogleTest
    }
    const int result = RUN_ALL_TESTS();
    if (skips == nullptr || skips->Refused().empty()) {
        return result;
    }
    for (const auto& refused : skips->Refused()) {
        std::cout << "FAILED (under CI) " << refused << "\n";
    }
    std::cout << "A test skipped or disabled where CI is set fails the run: make it run here, or list its reason "
                 "with the tests that give it and why under \""
              << kSection << "\" in " << doc << "\n";
    return 1;
}
