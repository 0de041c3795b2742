/*
 * Implements the non-template helpers of the REST elements. They run a job on the shared queue and
 * wait for it, read the request's "$expand" level, and take a field name out of a failure text.
 * They also number stored renderings and cache rendered JSON per level, valid only while
 * ChangingJobsFinished() still returns the count read at render time.
 */
#include "Adapter/naro/naro_server_element.h"

#include "async/dispatch_queue.h"

#include <sstream>

namespace adapter {
namespace naro {

bool RunModelJob(const std::function<void()>& job, const char* file, int line) {
    plom::async::IDispatchQueue* const queue = plom::async::IDispatchQueue::SharedQueue();
    if (queue == nullptr) {
        return false;
    }
    // Set only inside the job, so it stays false when Sync returns without running it.
    bool ran = false;
    queue->Sync(
        [&ran, &job] {
            ran = true;
            job();
        },
        file, line, {});
    return ran;
}

std::int16_t RequestedExpandLevel() {
    const auto session = Session::CurrentSession();
    if (!session) {
        return 0;
    }
    const ara::rest::Uri::Query& query = session->Uri().GetQuery();
    if (!query.HasKey("$expand")) {
        return 0;
    }
    try {
        const std::string& value = query.GetValue("$expand");
        std::istringstream stream(value);
        std::int16_t level = 0;
        // Example: "2" gives 2, while "abc" or "40000" sets the fail bit and ends logged as 0.
        stream >> level;
        if (stream.fail() || stream.bad()) {
            throw ara::rest::InvalidArgumentException("Failed to convert string '" + value + "'");
        }
        return level;
    } catch (const std::exception&) {
        PLOM_LOG(plom::log::LogLevel::kInfo) << "Wrong $expand type, only level expansion is supported";
        return 0;
    }
}

std::string FieldOfFailedLookup(const std::exception& failure) {
    const std::string text = failure.what();
    const auto open = text.find('\'');
    // Example: "Field 'power' is not a number" yields "power"; a text with a single quote yields
    // an empty name.
    const auto close = open == std::string::npos ? std::string::npos : text.find('\'', open + 1);
    if (close == std::string::npos) {
        return std::string();
    }
    return text.substr(open + 1, close - open - 1);
}

std::uint64_t StoredRendering::NextNumber() noexcept {
    // Shared by every element and thread, so numbers rise in the order renderings are taken,
    // starting at 1.
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

std::shared_ptr<const std::string> RenderedTexts::Find(std::int16_t level) const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_texts.find(level);
    // Any changing job finished since rendering makes the text stale; it stays stored until
    // replaced or cleared.
    if (found == m_texts.end() || found->second.changes != plom::async::ChangingJobsFinished()) {
        return nullptr;
    }
    return found->second.text;
}

void RenderedTexts::Keep(std::int16_t level, std::uint64_t changes, std::string text) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A changing job finished between rendering and keeping, so the text may already be stale.
    if (changes != plom::async::ChangingJobsFinished()) {
        return;
    }
    // Example: with levels 0 to 3 kept, a level-5 text clears them all and leaves only level 5.
    if (m_texts.size() >= kLevels && m_texts.count(level) == 0) {
        m_texts.clear();
    }
    m_texts[level] = Text{changes, std::make_shared<const std::string>(std::move(text))};
}

}  // namespace naro
}  // namespace adapter
