/*
 * Routes the three public answers through one private Send that stores status and body only while
 * the status is still 0. The first answer therefore stays, and each later one is logged as a
 * warning and dropped.
 */
#include "naro/server_reply.h"

#include "naro/library_log.h"

#include <utility>

namespace naro {

void ServerReply::SendError(const std::string& text, std::uint16_t status) {
    Send(status, text);
}

void ServerReply::SendCreated() {
    // An empty body makes GetContentType return an empty type for this answer.
    Send(201, std::string());
}

void ServerReply::SendSuccess(std::string body) {
    Send(200, std::move(body));
}

void ServerReply::Send(std::uint16_t status, std::string body) {
    if (IsSent()) {
        LogLibrary(ara::log::LogLevel::kWarn, "Reply already sent with status " + std::to_string(m_status) +
                                                  ", ignored a second answer with status " + std::to_string(status));
        return;
    }
    m_status = status;
    m_body = std::move(body);
}

}  // namespace naro
