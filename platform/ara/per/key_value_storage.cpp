#include "ara/per/key_value_storage.h"

#include "ara/per/error_name.h"
#include "posix/setting.h"

#include <cerrno>
#include <cstdlib>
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
    const char* root = posix::Setting(kStorageRootVariable);
    if (root == nullptr) {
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

/// The error of a key's change: the file's own error names a temporary file or
/// the folder, which says nothing of what was lost.
ExceptionPhysicalStorageError OfKey(const std::string& key, bool removal, const ExceptionPhysicalStorageError& error) {
    return ExceptionPhysicalStorageError("key " + key + (removal ? " not removed: " : " not written: ") + error.what(),
                                         error.ErrorNumber());
}

}  // namespace

KeyValueStorage::KeyValueStorage(const std::string& port, std::size_t max_value_size)
    : m_lock(PortFolder(port)), m_folder(PortFolder(port), max_value_size) {}

bool KeyValueStorage::HasKey(const std::string& key) const {
    std::string const name = StorageFolder::EncodeName(key);
    if (name.empty()) {
        return false;
    }
    const auto change = m_changes.find(name);
    if (change != m_changes.end()) {
        return change->second.value.has_value();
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
        return change->second.value ? KvsType(*change->second.value) : KvsType(KvsType::Status::kNotFound);
    }
    return m_folder.Read(name);
}

void KeyValueStorage::SetValue(const std::string& key, const KvsType& value) {
    std::string name = FileNameOf(key);
    if (value.GetStatus() != KvsType::Status::kSuccess) {
        throw std::invalid_argument("storage key \"" + key + "\": a failed read is no value");
    }
    if (value.GetString().size() > m_folder.MaxValueSize()) {
        throw ExceptionPhysicalStorageError("set value of key \"" + key + "\" (" +
                                                std::to_string(value.GetString().size()) + " bytes, at most " +
                                                std::to_string(m_folder.MaxValueSize()) + "): " + ErrorName(EFBIG),
                                            EFBIG);
    }
    m_changes[std::move(name)] = Change{key, value.GetString()};
}

void KeyValueStorage::RemoveKey(const std::string& key) {
    m_changes[FileNameOf(key)] = Change{key, std::nullopt};
}

void KeyValueStorage::SyncToStorage() {
    m_sync_errors.clear();
    // A removal answered as failed for a folder its path no longer names
    // would still have taken the value from it, and the folder may come back
    // (moved back, unmounted): removals wait until the path names it.
    std::optional<ExceptionPhysicalStorageError> elsewhere;
    for (const auto& entry : m_changes) {
        if (!entry.second.value) {
            try {
                m_folder.CheckNamed();
            } catch (const ExceptionPhysicalStorageError& error) {
                elsewhere = error;
            }
            break;
        }
    }
    std::vector<std::string> done;
    for (const auto& [name, change] : m_changes) {
        if (!change.value && elsewhere) {
            m_sync_errors.emplace(name, OfKey(change.key, true, *elsewhere));
            continue;
        }
        try {
            if (change.value) {
                m_folder.WriteAtomically(name, *change.value);
            } else {
                m_folder.Remove(name);
            }
            done.push_back(name);
        } catch (const ExceptionPhysicalStorageError& error) {
            m_sync_errors.emplace(name, OfKey(change.key, !change.value, error));
        }
    }
    if (!done.empty()) {
        // Until the folder is flushed the renames may still vanish: keep the
        // changes pending if that fails, so the next sync writes them again.
        try {
            m_folder.Sync();
        } catch (const ExceptionPhysicalStorageError& error) {
            for (const auto& name : done) {
                const Change& change = m_changes.at(name);
                m_sync_errors.emplace(name, OfKey(change.key, !change.value, error));
            }
            throw m_sync_errors.begin()->second;
        }
        for (const auto& name : done) {
            m_changes.erase(name);
        }
    }
    if (!m_sync_errors.empty()) {
        throw m_sync_errors.begin()->second;
    }
}

bool KeyValueStorage::InFolder(const std::string& key) const {
    std::string const name = StorageFolder::EncodeName(key);
    return !name.empty() && m_folder.Contains(name);
}

bool KeyValueStorage::Pending(const std::string& key) const {
    return m_changes.count(StorageFolder::EncodeName(key)) != 0;
}

std::optional<ExceptionPhysicalStorageError> KeyValueStorage::SyncError(const std::string& key) const {
    const auto error = m_sync_errors.find(StorageFolder::EncodeName(key));
    if (error == m_sync_errors.end()) {
        return std::nullopt;
    }
    return error->second;
}

std::string KeyValueStorage::KeepAside(const std::string& key) {
    return m_folder.KeepAside(FileNameOf(key));
}

bool KeyValueStorage::HasKeptAside(const std::string& key) const {
    return m_folder.HasKeptAside(FileNameOf(key));
}

}  // namespace per
}  // namespace ara
