/*
 * Tests StoredProviders on a temporary storage root. Values are stored through one
 * PersistencyManager and loaded through a fresh one, as a restart would. A stored value that
 * cannot be read loads as empty, logs one text with its reason, and its file is moved aside under
 * a ".damaged-" name.
 */
#include "Adapter/stored_providers.h"

#include "BasicFunctions/model/murmur_hash.h"
#include "support/log_capture.h"
#include "support/temporary_storage_root.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace plom {
namespace {

namespace fs = std::filesystem;
using ac::com::someip::Served_provider;
using adapter::persistency::kKeySomeipProviders;
using adapter::persistency::kStoragePort;
using adapter::persistency::PersistencyManager;
using basic_functions::model::serialize::HashTrailerOf;
using test_support::TemporaryStorageRoot;

class StoredProvidersTest : public testing::Test {
protected:
    // Set once per suite so LogCapture can read the logged texts.
    static void SetUpTestSuite() { test_support::InitTestLogger(); }

    // The stored key's file: the root, then the storage port, then the key.
    fs::path File() const { return m_root.Path() / kStoragePort / kKeySomeipProviders; }
    /// What a process that starts on this storage loads.
    std::vector<Served_provider> LoadedAtStart() {
        // The old manager is released before a new one opens the same storage.
        m_manager.reset();
        m_manager = std::make_unique<PersistencyManager>();
        return StoredProviders(*m_manager).load();
    }

    TemporaryStorageRoot m_root;
    std::unique_ptr<PersistencyManager> m_manager = std::make_unique<PersistencyManager>();
};

TEST_F(StoredProvidersTest, WhatIsStoredIsWhatTheNextStartLoads) {
    EXPECT_TRUE(LoadedAtStart().empty()) << "nothing stored";
    // The loop stores the list, then the empty list, so an empty store must replace a non-empty
    // one.
    const std::vector<Served_provider> providers = {{0x5201, 0x0001, {0x7F000002, 30490}},
                                                    {0xFFFF, 0xFFFE, {0xC0A80A0B, 65535}}};
    for (const auto& stored : {providers, std::vector<Served_provider>{}}) {
        StoredProviders(*m_manager).store(stored);
        EXPECT_EQ(LoadedAtStart(), stored);
    }
}

TEST_F(StoredProvidersTest, AStoredValueThatIsNoListOfProvidersIsReportedAndKeptAside) {
    // The length is passed because the bytes contain zeros, at which a plain C-string constructor
    // would stop.
    const std::string entry("\x52\x01\x00\x01\x7f\x00\x00\x02\x77\x1a", 10);
    // Appends the hash trailer computed over the body.
    const auto sealed = [](const std::string& body) { return body + HashTrailerOf(body); };
    std::string changed = sealed("\x01" + entry);
    // One bit is flipped after sealing, so the trailer no longer matches the bytes.
    changed[3] ^= 0x01;
    struct Case {
        std::string stored;
        std::string reason;
    };
    const Case cases[] = {
        {"0123456789abcdef", "cut short: 16 bytes"},
        {changed, "its hash trailer does not match its bytes"},
        {sealed("\x02" + entry), "record version 2, not 1"},
        {sealed("\x01" + entry + "\x52"), "its 11 bytes of providers are no whole number of entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // Raw bytes go straight into the key's file, bypassing store().
        TemporaryStorageRoot::WriteFile(File(), c.stored);
        test_support::LogCapture log;
        EXPECT_TRUE(LoadedAtStart().empty());
        const auto texts = log.Texts();
        ASSERT_EQ(texts.size(), 1U);
        const std::string expected = std::string("Stored value of key ") + kKeySomeipProviders + " refused (" +
                                     c.reason + "); kept aside as " + File().string() + ".damaged-";
        ASSERT_NE(texts[0].find(expected), std::string::npos) << texts[0];
        // The aside path is read from the log, after " as ".
        const fs::path aside = texts[0].substr(texts[0].find(" as ") + 4);
        EXPECT_EQ(TemporaryStorageRoot::ReadFile(aside), c.stored);
        // The refused file no longer sits under its key.
        EXPECT_FALSE(fs::exists(File()));
        // Removed so the next case starts with nothing aside.
        fs::remove(aside);
    }
}

}  // namespace
}  // namespace plom
