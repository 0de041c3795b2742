#ifndef TESTS_PLATFORM_NARO_HTTP_CLIENT_H
#define TESTS_PLATFORM_NARO_HTTP_CLIENT_H

#include <arpa/inet.h>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <linux/tcp.h>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace naro_test {

struct HttpAnswer {
    bool closed{false};  // the connection closed before a whole answer came
    unsigned status{0};
    std::map<std::string, std::string> fields;  // names in lower case
    std::string body;
};

/// A raw HTTP/1.1 client on [::1]: writes bytes as given and reads answers.
class RawClient {
public:
    explicit RawClient(std::uint16_t port) {
        m_fd = ::socket(AF_INET6, SOCK_STREAM, 0);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_port = htons(port);
        address.sin6_addr = in6addr_loopback;
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~RawClient() { Close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return m_connected; }
    int Descriptor() const { return m_fd; }
    void Close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

    void Send(const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const auto n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }

    /// The next answer, or closed when none comes within timeout. The answer
    /// to a HEAD request (to_head) ends with its head, whatever it says.
    HttpAnswer Read(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000), bool to_head = false) {
        HttpAnswer answer;
        std::size_t head_end;
        while ((head_end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!Fill(timeout)) {
                answer.closed = true;
                return answer;
            }
        }
        const std::string head = m_buffer.substr(0, head_end);
        answer.status = static_cast<unsigned>(std::atoi(head.c_str() + head.find(' ') + 1));
        std::size_t line = head.find("\r\n");
        while (line != std::string::npos && line < head.size()) {
            const std::size_t next = head.find("\r\n", line + 2);
            const std::string field =
                head.substr(line + 2, next == std::string::npos ? std::string::npos : next - line - 2);
            const std::size_t colon = field.find(':');
            if (colon != std::string::npos) {
                std::string name = field.substr(0, colon);
                for (auto& c : name) {
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                answer.fields[name] = field.substr(field.find_first_not_of(' ', colon + 1));
            }
            line = next;
        }
        const std::size_t length =
            !to_head && answer.fields.count("content-length") ? std::stoul(answer.fields["content-length"]) : 0;
        while (m_buffer.size() < head_end + 4 + length) {
            if (!Fill(timeout)) {
                answer.closed = true;
                return answer;
            }
        }
        answer.body = m_buffer.substr(head_end + 4, length);
        m_buffer.erase(0, head_end + 4 + length);
        return answer;
    }

    /// Bytes of this connection that the server's TCP has acknowledged. Data
    /// that arrives once the server has shut the connection down is answered
    /// with a reset and never acknowledged.
    std::uint64_t BytesAcked() const {
        tcp_info info{};
        socklen_t size = sizeof(info);
        if (::getsockopt(m_fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) {
            return 0;
        }
        return info.tcpi_bytes_acked;
    }

    /// True when the server closed the connection (nothing more to read).
    bool ServerClosed(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        while (Fill(timeout)) {
        }
        return m_eof;
    }

    /// One request and its answer on this connection.
    HttpAnswer Exchange(const std::string& method, const std::string& target, const std::string& body = std::string()) {
        std::string request = method + " " + target + " HTTP/1.1\r\nHost: test\r\n";
        if (!body.empty()) {
            request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        }
        Send(request + "\r\n" + body);
        return Read();
    }

private:
    bool Fill(std::chrono::milliseconds timeout) {
        pollfd waiting{m_fd, POLLIN, 0};
        if (m_fd < 0 || ::poll(&waiting, 1, static_cast<int>(timeout.count())) <= 0) {
            return false;
        }
        char chunk[16384];
        const auto n = ::recv(m_fd, chunk, sizeof(chunk), 0);
        if (n <= 0) {
            m_eof = true;
            return false;
        }
        m_buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
    }

    int m_fd{-1};
    bool m_connected{false};
    bool m_eof{false};
    std::string m_buffer;
};

}  // namespace naro_test

#endif  // TESTS_PLATFORM_NARO_HTTP_CLIENT_H
