// Small extensions: character-range cutting on emoji and combining characters, file size and
// removal, and the once-per-token guard.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "app/core/DispatchQueue.h"
#include "app/core/FileManager.h"
#include "app/core/StringExtensions.h"

namespace {

// Pins down the edge cases of character cutting, name cleaning, file size and removal, and the
// once-per-token guard. The string tests walk tables of cases, each under SCOPED_TRACE so that a
// failure tells which row it came from. The guard's tokens outlive a single call and are shared by
// the process, so the once tests open a ProcessStateScope and count block runs; a token left over
// from earlier would otherwise keep a block from running and spoil the count.
TEST(StringExtensions, SubstringCutsUserPerceivedCharactersWithAnInclusiveEnd) {
    using Index = std::optional<std::int64_t>;
    const std::string family = "👨‍👩‍👧"; // one character of five code points
    const std::string flag = "🇨🇳";                   // one character of two
    const std::string accent = "e\u0301";            // é as e + combining acute
    const std::string thumbs = "👍🏽";           // emoji with a skin-tone modifier
    // Indexes by perceived character: family 0, a 1, flag 2, accent 3, thumbs 4, b 5. So 1 to 3
    // gives a, the flag and the accent, and an end of 10 stops after b.
    const std::string mixed = family + "a" + flag + accent + thumbs + "b";
    struct Case {
        std::string text;
        Index from, to;
        std::string expected;
    };
    // A missing start means the beginning and a missing end the last character; bounds outside the
    // text are clamped, and a start past the end gives an empty string. With an inclusive end, 0
    // to 30 keeps 31 characters. The INT64_MAX row catches an end turned exclusive by adding 1,
    // which would overflow.
    const Case cases[] = {
        {"abcdef", 0, 2, "abc"},
        {"abcdef", 2, std::nullopt, "cdef"},
        {"abcdef", std::nullopt, 99, "abcdef"},
        {"abcdef", std::nullopt, std::nullopt, "abcdef"},
        {"abcdef", 6, std::nullopt, ""},
        {"abcdef", 3, 1, ""},
        {"abcdef", -3, 1, "ab"},
        {"abcdef", std::nullopt, -1, ""},
        {"abcdef", 5, 5, "f"},
        {"", std::nullopt, std::nullopt, ""},
        {"", 0, 0, ""},
        {mixed, 0, 0, family},
        {mixed, 1, 3, "a" + flag + accent},
        {mixed, 3, 4, accent + thumbs},
        {mixed, 4, 10, thumbs + "b"},
        {std::string(31, 'x'), 0, 30, std::string(31, 'x')},
        {std::string(40, 'x'), 0, 30, std::string(31, 'x')},
        {"中文名字", 1, 2, "文名"},
        {"abc", INT64_MIN, INT64_MAX, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " [" + (c.from ? std::to_string(*c.from) : "-") + ", " +
                     (c.to ? std::to_string(*c.to) : "-") + "]");
        EXPECT_EQ(substring(c.text, c.from, c.to), c.expected);
    }
}

TEST(StringExtensions, DisplayNameCleaning) {
    // These 18 bytes count as one character, so the row using them keeps 31 y after it, 32
    // characters in all; a limit counted in bytes would cut elsewhere.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    struct Case {
        std::string typed;
        std::string expected;
    };
    const Case cases[] = {
        {"<a>%\"b", "ab"},
        {std::string(40, 'x'), std::string(32, 'x')},
        {std::string(32, 'x'), std::string(32, 'x')},
        {std::string(31, 'x'), std::string(31, 'x')},
        // Judged on the typed length: 33 with two "%" leaves 31.
        {"%" + std::string(31, 'x') + "%", std::string(31, 'x')},
        // An emoji sequence counts as one character.
        {family + std::string(40, 'y'), family + std::string(31, 'y')},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(cleanDisplayName(c.typed), c.expected);
    }
}

TEST(FileManagerExtensions, SizeAndRemovalSwallowErrors) {
    coretest::TempFolder folder;
    auto empty = folder.write("empty.log", "");
    auto full = folder.write("full.log", std::string(1234, 'x'));
    EXPECT_EQ(FileManager::getFileSize(full.string()), 1234u);
    EXPECT_EQ(FileManager::getFileSize(empty.string()), 0u);
    // A missing file gives the same 0 as an empty one, so the size alone cannot tell them apart.
    EXPECT_EQ(FileManager::getFileSize((folder / "missing").string()), 0u);

    FileManager::removeFile(full.string());
    EXPECT_FALSE(std::filesystem::exists(full));
    FileManager::removeFile((folder / "missing").string()); // returns normally
}

TEST(DispatchQueueOnce, RunsEachTokenOnceNestedTokensToo) {
    pftest::ProcessStateScope scope;
    int outer = 0, inner = 0, other = 0;
    auto run = [&] {
        // The token has to be marked before its block runs: marked afterwards, the nested call
        // with the same token would enter the block again without end.
        DispatchQueue::once("OnceTest.outer", [&] {
            ++outer;
            DispatchQueue::once("OnceTest.inner", [&] { ++inner; }); // another token: runs
            DispatchQueue::once("OnceTest.outer", [&] { ++outer; }); // its own: already used
        });
    };
    run();
    // Skips the whole outer block, so the inner call is not even reached a second time.
    run();
    DispatchQueue::once("OnceTest.other", [&] { ++other; });
    DispatchQueue::once("OnceTest.other", [&] { ++other; });
    DispatchQueue::once("OnceTest.Other", [&] { ++other; }); // exact text: another token
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
    // One run for "OnceTest.other", whose second call is skipped, and one for "OnceTest.Other".
    EXPECT_EQ(other, 2);
}

TEST(DispatchQueueOnce, ManyThreadsRunATokensBlockOnce) {
    pftest::ProcessStateScope scope;
    // Atomic so that a guard letting two threads in at once shows up as a wrong count, not as a
    // data race in the test itself.
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            // Eight threads with 100 rounds each make 800 attempts on one token.
            for (int round = 0; round < 100; ++round)
                DispatchQueue::once("OnceTest.threads", [&] { ++runs; });
        });
    // The threads hold references to locals of this test, so all must end before the count is read
    // and the locals go.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(runs.load(), 1);
}

TEST(DispatchQueueOnce, TheTestScopeForgetsTheTokens) {
    int runs = 0;
    {
        pftest::ProcessStateScope scope;
        DispatchQueue::once("OnceTest.scoped", [&] { ++runs; });
    }
    DispatchQueue::once("OnceTest.scoped", [&] { ++runs; }); // as in a fresh process
    // The call just above used the token outside any scope, so the third run proves that opening a
    // scope forgets tokens too, not just closing one.
    pftest::ProcessStateScope scope;
    DispatchQueue::once("OnceTest.scoped", [&] { ++runs; });
    EXPECT_EQ(runs, 3);
}

} // namespace
