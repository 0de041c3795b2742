/*
 * Tests the per-thread request session. RequestHandler::OnRequest starts a session for the
 * request's URI, calls the handler under it, and ends it when the handler returns or throws.
 * Session::CurrentSession hands out owned copies that end nothing. The pointer that StartSession
 * returns does end the session when destroyed. A second start on a thread that already has a
 * session is refused and leaves the outer one in place, and each thread sees only its own session.
 */
#include "Adapter/naro/naro_session.h"

#include "posix/named_thread.h"
#include "support/log_capture.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using adapter::naro::RequestHandler;
using adapter::naro::Session;
using ara::rest::Route;

// Builds a GET request with an empty body; only the URI in its header matters for the session.
naro::ServerRequest Request(const std::string& uri) {
    return naro::ServerRequest(ara::rest::Header(ara::rest::RequestMethod::kGet, ara::rest::Uri::Builder(uri).ToUri()),
                               std::string());
}

// The URI of the calling thread's current session, "" without one.
std::string CurrentUri() {
    const auto session = Session::CurrentSession();
    return session ? session->Uri().ToString(false) : std::string();
}

class NaroSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::InitTestLogger(); }

    // Sends one request through a fresh RequestHandler with an empty reply and no route matches,
    // and passes back whatever upshot the handler chose.
    Route::Upshot Run(const std::string& uri, const RequestHandler::Handler& handler) {
        naro::ServerReply reply;
        return RequestHandler().OnRequest(Request(uri), reply, ara::rest::Matches(), handler);
    }
};

TEST_F(NaroSessionTest, HandlerSeesItsUriAndTheSessionEndsWithIt) {
    std::string seen;
    // The query "$expand=1" stays part of the session's URI.
    const Route::Upshot upshot = Run("/s/r/e?$expand=1", [&](auto&&...) {
        seen = CurrentUri();
        return Route::Upshot::kNext;
    });
    // OnRequest passes the handler's upshot through unchanged.
    EXPECT_EQ(upshot, Route::Upshot::kNext);
    EXPECT_EQ(seen, "/s/r/e?$expand=1");
    // Checked after OnRequest has returned: the session ended with the request.
    EXPECT_EQ(Session::CurrentSession(), nullptr);
}

TEST_F(NaroSessionTest, ThrowingHandlerEndsTheSessionToo) {
    // The exception leaves OnRequest unchanged, and the session is still ended on the way out.
    EXPECT_THROW(Run("/s/r", [](auto&&...) -> Route::Upshot { throw std::runtime_error("handler"); }),
                 std::runtime_error);
    EXPECT_EQ(Session::CurrentSession(), nullptr);
}

TEST_F(NaroSessionTest, TwoThreadsEachSeeTheirOwnUri) {
    std::atomic<int> inside{0};
    auto request = [&](const std::string& uri, std::string& seen) {
        Run(uri, [&](auto&&...) {
            // Both handlers run at once before either reads its session.
            ++inside;
            // The deadline stops a thread from spinning forever if the other never arrives;
            // `inside` then stays below 2 and the final check fails.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (inside.load() < 2 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::yield();
            }
            seen = CurrentUri();
            return Route::Upshot::kAccept;
        });
    };
    std::string first;
    std::string second;
    posix::NamedThread a("request-a", [&] { request("/s/a", first); });
    posix::NamedThread b("request-b", [&] { request("/s/b", second); });
    a.join();
    b.join();
    // A count of 2 proves both handlers were inside at the same time, so each lookup ran while the
    // other thread's session was live.
    EXPECT_EQ(inside.load(), 2);
    EXPECT_EQ(first, "/s/a");
    EXPECT_EQ(second, "/s/b");
}

TEST_F(NaroSessionTest, NestedStartLogsBothUrisAndKeepsTheOuterSession) {
    test_support::LogCapture log;
    std::string inner_seen;
    Run("/outer", [&](auto&&...) {
        // The inner start finds the outer session on this thread. It logs one error naming both
        // URIs, and the inner handler runs under the outer session.
        Run("/inner?x=1", [&](auto&&...) {
            inner_seen = CurrentUri();
            return Route::Upshot::kAccept;
        });
        // Finishing the inner request must not end the outer session.
        EXPECT_EQ(CurrentUri(), "/outer");
        return Route::Upshot::kAccept;
    });
    EXPECT_EQ(inner_seen, "/outer");
    EXPECT_EQ(Session::CurrentSession(), nullptr);
    const auto records = log.Records();
    // Only the refused nested start is logged.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, ara::log::LogLevel::kError);
    EXPECT_NE(records[0].text.find("<StartSession> A Session on this Thread allready exist: (/outer) new uri: "
                                   "(/inner?x=1)"),
              std::string::npos)
        << records[0].text;
}

TEST_F(NaroSessionTest, CopiesEndNothingAndOutliveTheSession) {
    std::unique_ptr<Session> kept;
    Run("/s/r/e", [&](auto&&...) {
        // CurrentSession returns an owned copy, and dropping it leaves the live session alone.
        Session::CurrentSession().reset();  // a copy destroyed at once
        EXPECT_EQ(CurrentUri(), "/s/r/e");
        kept = Session::CurrentSession();
        return Route::Upshot::kAccept;
    });
    // The session has ended even though `kept` still holds a copy of it.
    EXPECT_EQ(Session::CurrentSession(), nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->Uri().ToString(false), "/s/r/e");
    // Destroying the last copy after the end does not bring a session back.
    kept.reset();
    EXPECT_EQ(Session::CurrentSession(), nullptr);
}

TEST_F(NaroSessionTest, OwnerEndsTheSessionThatStartSessionBegan) {
    const ara::rest::Uri uri = ara::rest::Uri::Builder("/a").ToUri();
    // The returned pointer owns the session: while it lives, this thread's session is "/a".
    auto owner = Session::StartSession(uri);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(CurrentUri(), "/a");
    // A second start on a thread that already has a session yields null and keeps the first one.
    EXPECT_EQ(Session::StartSession(uri), nullptr);
    owner.reset();
    EXPECT_EQ(Session::CurrentSession(), nullptr);
}

}  // namespace
