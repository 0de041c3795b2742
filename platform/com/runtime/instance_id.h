#ifndef EB_COM_RUNTIME_INSTANCE_ID_H
#define EB_COM_RUNTIME_INSTANCE_ID_H

#include <string>
#include <utility>

namespace eb {
namespace com {
namespace runtime {

/// Names one instance of a service; "*" in a search stands for any.
class Instance_id {
public:
    explicit Instance_id(std::string id) : m_id(std::move(id)) {}
    const std::string& to_string() const noexcept { return m_id; }
    bool is_any() const noexcept { return m_id == "*"; }

    friend bool operator==(const Instance_id& a, const Instance_id& b) { return a.m_id == b.m_id; }
    friend bool operator!=(const Instance_id& a, const Instance_id& b) { return a.m_id != b.m_id; }
    friend bool operator<(const Instance_id& a, const Instance_id& b) { return a.m_id < b.m_id; }

private:
    std::string m_id;
};

}  // namespace runtime
}  // namespace com
}  // namespace eb

#endif  // EB_COM_RUNTIME_INSTANCE_ID_H
