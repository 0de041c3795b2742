#include "ara/per/key_value_storage.h"

#include "ara/per/error_name.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <vector>

namespace ara {
namespace per {
namespace {

std::string PortFolder(const std::string& port) {
    std::string const name = StorageFolder::EncodeName(port);
    if (name.empty()) {
        throw std::invalid_argument("invalid storage port name \"" + port + "\"");
    }
    const char* root = std::getenv(kStorageRootVariable);
    if (root == nullptr || *root == '\0') {
        root = kDefaultStorageRoot;
    }
    return std::string(root) + "/" + name;
}

std::string FileNameOf(const std::string& key) {
    std::string name = StorageFolder::EncodeName(key);
    if (name.empty()) {
        throw std::invalid_argument("invalid storage key \"" + key + "\"");
    }
    return name;
}

}  // namespace

KeyValueStorage::KeyValueStorage(const std::string& port) : m_lock(PortFolder(port)), m_folder(PortFolder(port)) {}

bool KeyValueStorage::HasKey(const std::string& key) const {
    std::string const name = StorageFolder::EncodeName(key);
    if (name.empty()) {
        return false;
    }
    const auto change = m_changes.find(name);
    if (change != m_changes.end()) {
        return change->second.has_value();
    }
    return m_folder.Contains(name);
}

KvsType KeyValueStorage::GetValue(const std::string& key) const {
    std::string const name = StorageFolder::EncodeName(key);
    if (name.empty()) {
        return KvsType(KvsType::Status::kNotFound);
    }
    const auto change = m_changes.find(name);
    if (change != m_changes.end()) {
        return change->second ? KvsType(*change->second) : KvsType(KvsType::Status::kNotFound);
    }
    return m_folder.Read(name);
}

void KeyValueStorage::SetValue(const std::string& key, const KvsType& value) {
    std::string name = FileNameOf(key);
    if (value.GetStatus() != KvsType::Status::kSuccess) {
        throw std::invalid_argument("storage key \"" + key + "\": a failed read is no value");
    }
    if (value.GetString().size() > kMaxValueSize) {
        throw ExceptionPhysicalStorageError("set value of key \"" + key + "\" (" +
                                                std::to_string(value.GetString().size()) + " bytes, at most " +
                                                std::to_string(kMaxValueSize) + "): " + ErrorName(EFBIG),
                                            EFBIG);
    }
    m_changes[std::move(name)] = value.GetString();
}

void KeyValueStorage::RemoveKey(const std::string& key) {
    m_changes[FileNameOf(key)] = std::nullopt;
}

void KeyValueStorage::SyncToStorage() {
    std::exception_ptr first_error;
    std::vector<std::string> done;
    for (const auto& [name, value] : m_changes) {
        try {
            if (value) {
                m_folder.WriteAtomically(name, *value);
            } else {
                m_folder.Remove(name);
            }
            done.push_back(name);
        } catch (const ExceptionPhysicalStorageError&) {
            if (!first_error) {
                first_error = std::current_exception();
            }
        }
    }
    if (!done.empty()) {
        // Until the folder is flushed the renames may still vanish: keep the
        // changes pending if that fails, so the next sync writes them again.
        m_folder.Sync();
        for (const auto& name : done) {
            m_changes.erase(name);
        }
    }
    if (first_error) {
        std::rethrow_exception(first_error);
    }
}

}  // namespace per
}  // namespace ara
