#ifndef NARO_SERVER_REPLY_H
#define NARO_SERVER_REPLY_H

#include "ara/rest/header.h"

#include <cstdint>
#include <string>
#include <utility>

namespace naro {

/// The answer to one request, collected while the handler runs; the server
/// sends it when the handler returns. The first Send counts; later ones are
/// ignored and logged, so a refusal that was sent stays the answer.
class ServerReply {
public:
    /// Answers status with text as a plain-text body.
    void SendError(const std::string& text, std::uint16_t status);
    /// 201 Created, no body; the "Location" field goes into GetHeader().
    void SendCreated();
    /// 200 OK with body (JSON text, may be empty).
    void SendSuccess(std::string body = std::string());

    /// Header fields of the answer.
    ara::rest::Header& GetHeader() noexcept { return m_header; }
    const ara::rest::Header& GetHeader() const noexcept { return m_header; }

    bool IsSent() const noexcept { return m_status != 0; }
    /// 0 while nothing was sent.
    std::uint16_t GetStatus() const noexcept { return m_status; }
    const std::string& GetBody() const noexcept { return m_body; }
    /// The body moved out, for the transport once the request is handled.
    std::string TakeBody() noexcept { return std::move(m_body); }
    /// "text/plain" for errors, "application/json" otherwise; empty for an
    /// answer without a body, which then has no Content-Type to parse by.
    const char* GetContentType() const noexcept {
        if (m_body.empty()) {
            return "";
        }
        return m_status >= 400 ? "text/plain" : "application/json";
    }

private:
    void Send(std::uint16_t status, std::string body);

    ara::rest::Header m_header;
    std::uint16_t m_status{0};
    std::string m_body;
};

}  // namespace naro

#endif  // NARO_SERVER_REPLY_H
