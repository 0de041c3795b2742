#ifndef ZUL_TEST_SUPPORT_TEMPORARY_STORAGE_ROOT_H
#define ZUL_TEST_SUPPORT_TEMPORARY_STORAGE_ROOT_H

#include "ara/per/key_value_storage.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <stdlib.h>
#include <string>

namespace test_support {

/// A fresh, empty folder that the key-value storage uses as its root for the
/// lifetime of this object; removed afterwards, and the previous root restored.
class TemporaryStorageRoot {
public:
    TemporaryStorageRoot() {
        std::string pattern = testing::TempDir() + "zul_kvs_XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed for " << pattern;
        }
        m_path = pattern;
        if (const char* previous = ::getenv(ara::per::kStorageRootVariable)) {
            m_previous = previous;
        }
        ::setenv(ara::per::kStorageRootVariable, m_path.c_str(), 1);
    }
    ~TemporaryStorageRoot() {
        if (m_previous) {
            ::setenv(ara::per::kStorageRootVariable, m_previous->c_str(), 1);
        } else {
            ::unsetenv(ara::per::kStorageRootVariable);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryStorageRoot(const TemporaryStorageRoot&) = delete;
    TemporaryStorageRoot& operator=(const TemporaryStorageRoot&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    /// The bytes of a file, as a tool outside the process would see them.
    static std::string ReadFile(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }

private:
    std::filesystem::path m_path;
    std::optional<std::string> m_previous;
};

}  // namespace test_support

#endif  // ZUL_TEST_SUPPORT_TEMPORARY_STORAGE_ROOT_H
