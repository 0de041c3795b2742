/*
 * Tests the ara::rest allocation helpers: MakeSharedPointer with the process default allocator,
 * MakePointer with an explicit one, and Pointer, which must give its block back to the allocator
 * that made it. CountingAllocator records each live block, so a test can see a leak or a free of a
 * block it never handed out. DefaultAllocatorTest installs an allocator as the default and
 * restores the previous one after each test.
 */
#include "ara/rest/allocator.h"

#include <cstddef>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

namespace {

using ara::rest::Allocator;
using ara::rest::GetDefaultAllocator;
using ara::rest::LogicException;
using ara::rest::MakePointer;
using ara::rest::MakeSharedPointer;
using ara::rest::Pointer;
using ara::rest::SetDefaultAllocator;

// Hands out blocks from malloc and remembers which are live; can run dry.
class CountingAllocator : public Allocator {
public:
    // When dry, nothing is allocated or counted, and callers get nullptr as they would on
    // exhaustion.
    void* Allocate(std::size_t bytes) noexcept override {
        if (dry) {
            return nullptr;
        }
        void* block = std::malloc(bytes);
        live.insert(block);
        ++allocations;
        return block;
    }
    void Deallocate(void* block) noexcept override {
        // erase returns 0 for a block not in live, which flags a free of an unknown or already
        // freed block.
        EXPECT_EQ(live.erase(block), 1u) << "block not from this allocator";
        std::free(block);
    }

    bool dry{false};
    int allocations{0};
    std::set<void*> live;
};

// Installs an allocator as the default for one test.
class DefaultAllocatorTest : public ::testing::Test {
protected:
    // SetDefaultAllocator returns the previous default, which is kept so TearDown can put it back.
    void Install(Allocator* allocator) { m_before = SetDefaultAllocator(allocator); }
    void TearDown() override { SetDefaultAllocator(m_before); }

    CountingAllocator m_counting;

private:
    Allocator* m_before{nullptr};
};

// Derives from enable_shared_from_this, so the test can check that the shared pointer links itself
// to the object.
struct Named : std::enable_shared_from_this<Named> {
    explicit Named(std::string text) : name(std::move(text)) {}
    std::string name;
};

struct First {
    virtual ~First() = default;
    long first{1};
};
struct Second {
    virtual ~Second() = default;
    long second{2};
};
// Second sits behind First, so a Second* is not the start of the block.
struct Both : First, Second {
    // Long enough to need heap storage, so skipping the destructor through a base pointer would
    // leak its buffer.
    std::string payload{"a text long enough to leave the small-string buffer"};
};

TEST_F(DefaultAllocatorTest, SharedPointerTakesOneBlockAndLinksSharedFromThis) {
    Install(&m_counting);
    std::shared_ptr<Named> named = MakeSharedPointer<Named>("server");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->name, "server");
    // The object and its shared ownership data come from a single allocation.
    EXPECT_EQ(m_counting.allocations, 1);
    // shared_from_this returns the same owner, so the weak self-reference was set up at creation.
    EXPECT_EQ(named->shared_from_this(), named);
    named.reset();
    // Dropping the last owner returns the block to the allocator.
    EXPECT_TRUE(m_counting.live.empty());
}

TEST_F(DefaultAllocatorTest, NoAllocatorThrowsLogicException) {
    Install(nullptr);
    EXPECT_EQ(GetDefaultAllocator(), nullptr);
    try {
        MakeSharedPointer<Named>("x");
        FAIL() << "no exception";
    } catch (const LogicException& error) {
        // The message text is part of the contract and is compared exactly.
        EXPECT_STREQ(error.what(), "Adapter has no allocator");
    }
    // MakePointer with a null allocator is refused the same way.
    EXPECT_THROW(MakePointer<Named>(nullptr, "x"), LogicException);
}

TEST_F(DefaultAllocatorTest, ExhaustedAllocatorGivesEmptyPointers) {
    m_counting.dry = true;
    Install(&m_counting);
    // Exhaustion gives an empty pointer, not an exception.
    EXPECT_EQ(MakeSharedPointer<Named>("x"), nullptr);
    EXPECT_EQ(MakePointer<Named>(&m_counting, "x"), nullptr);
}

TEST(PointerTest, DeletingThroughAnyBaseReturnsTheWholeBlock) {
    CountingAllocator counting;
    {
        Pointer<Both> both = MakePointer<Both>(&counting);
        // Ownership moves to a pointer to the second base, whose address is not the start of the
        // block.
        Pointer<Second> second(std::move(both));
        EXPECT_EQ(second->second, 2);
    }
    EXPECT_EQ(counting.allocations, 1);
    // live is empty, so Deallocate received the block's start address even though the pointer was
    // to Second.
    EXPECT_TRUE(counting.live.empty());
}

TEST(PointerTest, ThrowingConstructorReturnsTheBlock) {
    struct Throws {
        Throws() { throw std::runtime_error("no"); }
    };
    CountingAllocator counting;
    // The constructor's exception passes through to the caller, and the block has been returned by
    // then.
    EXPECT_THROW(MakePointer<Throws>(&counting), std::runtime_error);
    EXPECT_TRUE(counting.live.empty());
}

}  // namespace
