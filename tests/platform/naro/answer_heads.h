#ifndef TESTS_PLATFORM_NARO_ANSWER_HEADS_H
#define TESTS_PLATFORM_NARO_ANSWER_HEADS_H

#include "platform/naro/http_client.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace naro_test {

/// A request and the head its answer must have: the status, and the values
/// of Allow and Content-Type, "" where the field must be absent.
struct HeadCase {
    const char* method;
    std::string target;
    const char* body;
    unsigned status;
    const char* allow;
    const char* type;
};

/// Sends each case in turn through send (method, target, body) -> HttpAnswer.
template <typename Send>
void ExpectHeads(const std::vector<HeadCase>& cases, Send send) {
    for (const auto& c : cases) {
        HttpAnswer answer = send(c.method, c.target, c.body);
        const std::string what = std::string(c.method) + " " + c.target;
        EXPECT_EQ(answer.status, c.status) << what << ": " << answer.body;
        EXPECT_EQ(answer.fields["allow"], c.allow) << what;
        EXPECT_EQ(answer.fields["content-type"], c.type) << what;
    }
}

}  // namespace naro_test

#endif  // TESTS_PLATFORM_NARO_ANSWER_HEADS_H
