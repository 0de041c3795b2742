/*
 * Tests ComponentClient, which serves state requests on a Unix stream socket. Each request is one
 * line naming a state; the client calls its handler with a running id, and the result the handler
 * passes to ConfirmComponentState goes back as an answer line. SendStateRequest is the requesting
 * side, while ConnectRaw and ReadUntilClosed talk to the socket directly for input the helper
 * never sends. The fixture makes a private temporary folder for each test's socket, and its
 * handler records every state and id under a mutex. Further tests cover socket permissions, stale
 * and live socket files, folder creation, line timeouts, eviction of idle connections and the
 * environment variable that picks the path.
 */
#include "ara/stm/component_client.h"

#include "posix/named_thread.h"
#include "support/log_capture.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <poll.h>
#include <regex>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ara {
namespace stm {
namespace {

using std::chrono::milliseconds;

// Raw connection for what the request helper does not send.
int ConnectRaw(const std::string& path) {
    // A failed connect is reported as a test failure, but the descriptor is returned anyway, so
    // the caller's later reads show what went wrong.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path has a fixed size; copying at most one byte less than that keeps the zeroed last
    // byte as terminator, so a longer path is cut short instead of overrunning the buffer.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    return fd;
}

// Everything the peer sends until it closes, or until 2 s pass.
std::string ReadUntilClosed(int fd) {
    std::string text;
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        // Each wait is bounded by a two-second poll; on timeout '<timeout>' is appended, so a peer
        // that hangs shows up in the compared text instead of blocking the test.
        if (::poll(&watched, 1, 2000) <= 0) {
            return text + "<timeout>";
        }
        char chunk[256];
        const ssize_t count = ::recv(fd, chunk, sizeof(chunk), 0);
        // Zero means the peer closed the connection; an error also ends the read with what arrived
        // so far.
        if (count <= 0) {
            return text;
        }
        text.append(chunk, static_cast<std::size_t>(count));
    }
}

class ComponentClientTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs the writable buffer that
        // data() gives.
        std::string folder = testing::TempDir() + "zul_stm_XXXXXX";
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        m_folder = folder;
        m_path = folder + "/state.sock";
    }
    void TearDown() override {
        // The client is destroyed first, so it stops serving before its socket folder is deleted.
        m_client.reset();
        std::filesystem::remove_all(m_folder);
    }

    /// Confirms "kOn" with success and everything else with an error,
    /// except "silent", which is never confirmed.
    void Start(milliseconds line_timeout = kLineTimeout) {
        // The records are locked because requests may reach this handler from several connections
        // while the test reads them; the confirmation is sent after the lock is released.
        m_client = std::make_unique<ComponentClient>(
            "stm_test",
            [this](const ComponentClient& client, unsigned int id, const std::string& state) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_requests.push_back(state);
                    m_ids.push_back(id);
                }
                // Returning without a confirmation leaves the request unanswered, which the
                // timeout tests depend on.
                if (state == "silent") {
                    return;
                }
                client.ConfirmComponentState(
                    id, state,
                    state == "kOn" ? ComponentClientReturnType::kSuccess : ComponentClientReturnType::kGeneralError);
            },
            m_path, line_timeout);
    }

    // Sends one request to the fixture's path with a two-second limit and returns the answer text.
    std::string Ask(const std::string& state) { return SendStateRequest(m_path, state, milliseconds(2000)); }

    std::string m_folder;
    std::string m_path;
    std::unique_ptr<ComponentClient> m_client;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<unsigned int> m_ids;
};

TEST_F(ComponentClientTest, EachRequestIsHandedOverAndAnsweredWithItsConfirmation) {
    Start();
    struct stat status {};
    ASSERT_EQ(::stat(m_path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // Only the owner may read and write the socket.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    EXPECT_EQ(Ask("kOn"), "kSuccess");
    EXPECT_EQ(Ask("kOff"), "kGeneralError");
    EXPECT_EQ(Ask(""), "kGeneralError");
    // An empty state and binary states, NUL included, reach the handler byte for byte; only "kOn"
    // earns kSuccess.
    EXPECT_EQ(Ask(std::string("k\0\x01\xff", 4)), "kGeneralError");
    EXPECT_EQ(m_requests, (std::vector<std::string>{"kOn", "kOff", "", std::string("k\0\x01\xff", 4)}));
    // Ids count up from 1 across separate connections.
    EXPECT_EQ(m_ids, (std::vector<unsigned int>{1, 2, 3, 4}));
}

TEST_F(ComponentClientTest, SeveralLinesOnOneConnectionAreAnsweredInOrder) {
    Start();
    const int fd = ConnectRaw(m_path);
    // The line endings are mixed CRLF and LF; the CR is dropped because the first kOn still
    // succeeds, and answers come back in request order on the same connection.
    std::string const lines = "kOn\r\nkPrepSD\nkOn\n";
    ASSERT_EQ(::send(fd, lines.data(), lines.size(), MSG_NOSIGNAL), static_cast<ssize_t>(lines.size()));
    ::shutdown(fd, SHUT_WR);
    // Shutting down the write side tells the client that no more lines will come, so it closes
    // after the last answer and the read ends.
    EXPECT_EQ(ReadUntilClosed(fd), "kSuccess\nkGeneralError\nkSuccess\n");
    ::close(fd);
}

TEST_F(ComponentClientTest, OverlongOrUnansweredRequestsNeverHangTheClient) {
    Start();
    const int fd = ConnectRaw(m_path);
    // The text is ten bytes over the limit and has no newline; the client closes without answering
    // and never hands the text to the handler, which the last check confirms.
    std::string const flood(kMaxRequestLength + 10, 'x');
    ::send(fd, flood.data(), flood.size(), MSG_NOSIGNAL);
    EXPECT_EQ(ReadUntilClosed(fd), "") << "an overlong line is answered by closing";
    ::close(fd);
    // The helper refuses an over-long state or a state with a newline, and a request the handler
    // never confirms ends in runtime_error once its limit passes.
    EXPECT_THROW(SendStateRequest(m_path, std::string(kMaxRequestLength + 1, 'x'), milliseconds(500)),
                 std::runtime_error);
    EXPECT_THROW(SendStateRequest(m_path, "a\nb", milliseconds(500)), std::runtime_error);
    EXPECT_THROW(SendStateRequest(m_path, "silent", milliseconds(300)), std::runtime_error);
    EXPECT_EQ(Ask("kOn"), "kSuccess") << "still serving after the bad requests";
    EXPECT_EQ(std::count(m_requests.begin(), m_requests.end(), std::string(kMaxRequestLength + 10, 'x')), 0);
}

TEST_F(ComponentClientTest, ConcurrentRequestsAreAllAnswered) {
    Start();
    std::atomic<int> successes{0};
    std::vector<posix::NamedThread> askers;
    // Eight threads send ten requests each, so all 80 answers must be kSuccess.
    for (int i = 0; i < 8; ++i) {
        askers.emplace_back("asker", [&] {
            for (int n = 0; n < 10; ++n) {
                successes += Ask("kOn") == "kSuccess" ? 1 : 0;
            }
        });
    }
    for (auto& asker : askers) {
        asker.join();
    }
    EXPECT_EQ(successes, 80);
}

TEST_F(ComponentClientTest, StaleSocketIsReplacedButALiveOneIsNot) {
    {
        // Binding and then closing without listening leaves a socket file that refuses
        // connections; the client must treat it as stale and replace it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_path.c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);  // a socket file nobody listens on
    }
    Start();
    EXPECT_EQ(Ask("kOn"), "kSuccess");
    // A second client on the path of a live one throws system_error and leaves the first one
    // serving.
    EXPECT_THROW(ComponentClient(
                     "second", [](const ComponentClient&, unsigned int, const std::string&) {}, m_path),
                 std::system_error);
    EXPECT_EQ(Ask("kOn"), "kSuccess") << "the second client must not take the live socket";
    m_client.reset();
    EXPECT_NE(::access(m_path.c_str(), F_OK), 0) << "socket removed with the client";
}

// Silent peers never shut state management out: each is closed once it has
// not sent a whole line in time, also after a handled line.
TEST_F(ComponentClientTest, ConnectionWithoutAWholeLineInTimeIsClosed) {
    // With a 100 ms line timeout, the silent, partial and answered connections are each closed;
    // the answered one first gets its reply.
    Start(milliseconds(100));
    const int silent = ConnectRaw(m_path);
    const int partial = ConnectRaw(m_path);
    ::send(partial, "kO", 2, MSG_NOSIGNAL);
    const int answered = ConnectRaw(m_path);
    ::send(answered, "kOn\n", 4, MSG_NOSIGNAL);
    EXPECT_EQ(ReadUntilClosed(silent), "");
    EXPECT_EQ(ReadUntilClosed(partial), "");
    EXPECT_EQ(ReadUntilClosed(answered), "kSuccess\n");
    for (const int fd : {silent, partial, answered}) {
        ::close(fd);
    }
    EXPECT_EQ(m_requests, std::vector<std::string>{"kOn"});
}

// Every slot taken by a silent peer: the one idle longest makes room for the
// new connection, and the closings are logged at most once a second.
TEST_F(ComponentClientTest, SilentConnectionsMakeRoomForARequest) {
    test_support::LogCapture log;
    Start();
    const auto started = std::chrono::steady_clock::now();
    std::vector<int> silent;
    for (int i = 0; i < 32; ++i) {
        silent.push_back(ConnectRaw(m_path));
    }
    EXPECT_EQ(Ask("kOn"), "kSuccess");
    EXPECT_EQ(ReadUntilClosed(silent.front()), "") << "the oldest made room";

    // 17 made room (16 silent ones for the later silent ones, one for the request).
    auto made_room = [&] {
        std::size_t count = 0;
        // Each report carries a count and may cover several closings, so the counts are summed
        // rather than the reports counted.
        const std::regex closed("closed ([0-9]+) idle connection");
        for (const auto& text : log.Texts()) {
            std::smatch match;
            if (std::regex_search(text, match, closed)) {
                count += std::stoul(match[1]);
            }
        }
        return count;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Closings are reported from the client's own thread, so the total is polled for up to 5 s.
    while (made_room() < 17 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    EXPECT_EQ(made_room(), 17u);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    // The number of reports may not exceed the whole seconds elapsed plus one; for example, 2 s
    // allows 3 reports.
    EXPECT_LE(log.Texts().size(), static_cast<std::size_t>(seconds) + 1) << "at most one report a second";
    for (const int fd : silent) {
        ::close(fd);
    }
}

TEST_F(ComponentClientTest, MissingSocketFoldersAreMadePrivate) {
    // Neither /run nor /run/zul exists yet under the temporary folder; the client must create both
    // with mode 0700.
    m_path = m_folder + "/run/zul/state.sock";
    Start();
    for (const char* folder : {"/run", "/run/zul"}) {
        struct stat status {};
        ASSERT_EQ(::stat((m_folder + folder).c_str(), &status), 0) << folder;
        EXPECT_EQ(status.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_EQ(Ask("kOn"), "kSuccess");
}

TEST_F(ComponentClientTest, SocketFolderThatCannotBeMadeIsNamed) {
    // A regular file stands where a folder is needed, so creating the folder fails with ENOTDIR,
    // and the message names both the folder it tried to make and the path in the way.
    std::ofstream(m_folder + "/file") << "x";
    m_path = m_folder + "/file/zul/state.sock";
    try {
        Start();
        FAIL() << "no exception";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOTDIR);
        EXPECT_NE(std::string(error.what())
                      .find("state socket folder " + m_folder + "/file/zul cannot be made: " + m_folder +
                            "/file is no folder"),
                  std::string::npos)
            << error.what();
    }
}

TEST_F(ComponentClientTest, SocketPathComesFromTheEnvironment) {
    ::setenv(kStateSocketVariable, m_path.c_str(), 1);
    EXPECT_EQ(StateSocketPath(), m_path);
    ::setenv(kStateSocketVariable, "", 1);
    // A variable that is set but empty falls back to the default path, just as an unset one does.
    EXPECT_EQ(StateSocketPath(), kDefaultStateSocket);
    ::unsetenv(kStateSocketVariable);
    EXPECT_EQ(StateSocketPath(), kDefaultStateSocket);
}

}  // namespace
}  // namespace stm
}  // namespace ara
