// The process-wide runtime a host shares with its plug-ins: Core Foundation objects and their
// counts, allocators, bundles, the host clock and the global dispatch queue.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/coreaudio/Dispatch.h"
#include "platform/coreaudio/FourCharCode.h"
#include "platform/coreaudio/HostStorage.h"
#include "platform/coreaudio/HostTime.h"
#include "platform/coreaudio/RuntimeControl.h"

namespace {

using namespace pf::coreaudio;

// Exercises the services a host and its plug-ins share: counted objects, the default allocator,
// registered bundles, stored values, the host clock and the queue that follows it. Much of this is
// process-wide, so a test that changes it also puts it back: the allocator is set to null, the
// bundle unregistered, the real clock restored in TearDown. Under the manual clock, blocks wait
// until the test drains the queue; under the real clock they run on another thread and the test
// waits for idle. The small helper copies a string's text, so comparisons look at characters, not
// addresses.
std::string text(CFStringRef string) {
    return CFStringGetCStringPtr(string, kCFStringEncodingUTF8);
}

TEST(CoreFoundation, ObjectsLiveUntilTheirLastReleaseAndConstantsForever) {
    CFStringRef made = CFStringCreateWithCString(nullptr, "KPAudioDevice", kCFStringEncodingUTF8);
    EXPECT_EQ(CFGetRetainCount(made), 1);
    CFRetain(made);
    EXPECT_EQ(CFGetRetainCount(made), 2);
    // Two counts less one: the object is still alive for the comparisons below.
    CFRelease(made);
    EXPECT_TRUE(CFEqual(made, CFSTR("KPAudioDevice")));
    // A text that merely begins with the other is not equal. Null and an object of another type
    // are unequal too, without failing.
    EXPECT_FALSE(CFEqual(made, CFSTR("KPAudioDevice Box")));
    EXPECT_FALSE(CFEqual(made, nullptr));
    EXPECT_FALSE(CFEqual(made, kCFBooleanTrue));
    CFRelease(made); // ASan reports a leak or a double free here if counting is wrong

    // This compares addresses: the same literal must yield the same object.
    EXPECT_EQ(CFSTR("same"), CFSTR("same")); // interned
    CFRelease(CFSTR("same"));                // constants ignore releases
    EXPECT_EQ(text(CFSTR("same")), "same");
}

TEST(CoreFoundation, FormatsTextsAndComparesThem) {
    // The format puts the number in place of %i: 13 characters, then "2ch_UID" with 7, make the
    // length of 20.
    CFStringRef uid = CFStringCreateWithFormat(nullptr, nullptr, CFSTR("KPAudioDevice%ich_UID"), 2);
    EXPECT_EQ(text(uid), "KPAudioDevice2ch_UID");
    EXPECT_EQ(CFStringGetLength(uid), 20);
    char small[8];
    // The text needs 21 bytes with its terminator. A buffer that is too small is reported as
    // failure, not filled with a cut text and called a success.
    EXPECT_FALSE(CFStringGetCString(uid, small, sizeof small, kCFStringEncodingUTF8));
    char large[32];
    EXPECT_TRUE(CFStringGetCString(uid, large, sizeof large, kCFStringEncodingUTF8));
    EXPECT_EQ(CFStringCompare(uid, CFSTR("KPAudioDevice2ch_UID"), 0), kCFCompareEqualTo);
    EXPECT_EQ(CFStringCompare(uid, CFSTR("A"), 0), kCFCompareGreaterThan);
    CFRelease(uid);
}

TEST(CoreFoundation, NumbersConvertOnlyWhenExact) {
    struct Case {
        Float64 value;
        bool fitsSInt32;
        SInt32 asSInt32;
    };
    // 0.5 would lose its fraction, 4e9 lies above the largest SInt32 of 2147483647, and NaN has no
    // integer value.
    const Case cases[] = {
        {7, true, 7}, {-1, true, -1}, {0.5, false, 0}, {4e9, false, 0}, {std::nan(""), false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CFNumberRef number = CFNumberCreate(nullptr, kCFNumberFloat64Type, &c.value);
        // 99 is no case's expected value, so an output that was never written cannot pass.
        SInt32 out = 99;
        EXPECT_EQ(bool(CFNumberGetValue(number, kCFNumberSInt32Type, &out)), c.fitsSInt32);
        if (c.fitsSInt32) {
            EXPECT_EQ(out, c.asSInt32);
        }
        CFRelease(number);
    }
}

TEST(CoreFoundation, UUIDsCompareByBytes) {
    CFUUIDBytes bytes = CFUUIDGetUUIDBytes(
        CFUUIDGetConstantUUIDWithBytes(nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16));
    // Creates a second object from the constant's bytes, so equality cannot rest on the address.
    // Only this one is released; the constants are not owned by the test.
    CFUUIDRef made = CFUUIDCreateFromUUIDBytes(nullptr, bytes);
    EXPECT_TRUE(CFEqual(made, CFUUIDGetConstantUUIDWithBytes(nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                                             13, 14, 15, 16)));
    // The same bytes except the last, 0 instead of 16, so a comparison that stopped early would
    // fail.
    EXPECT_FALSE(CFEqual(
        made, CFUUIDGetConstantUUIDWithBytes(nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0)));
    CFRelease(made);
}

TEST(CoreFoundation, DefaultAllocatorCanBeReplacedAndRestored) {
    struct Counter {
        int allocations = 0;
    } counter;
    // Lambdas that capture nothing convert to plain function pointers, so the counter reaches them
    // through the info pointer, which is passed back as their last argument.
    CFAllocatorContext context{0, &counter,
                               [](CFIndex size, CFOptionFlags, void* info) -> void* {
                                   ++static_cast<Counter*>(info)->allocations;
                                   return std::malloc(std::size_t(size));
                               },
                               [](void* pointer, void*) { std::free(pointer); }};
    CFAllocatorRef counting = CFAllocatorCreate(nullptr, &context);
    // The context points at a local variable, so the default has to be changed back before this
    // function returns.
    CFAllocatorSetDefault(counting);
    CFRelease(counting); // the default keeps it
    // kCFAllocatorDefault stands for whichever allocator is the default at the time of the call,
    // so this one goes through the counter.
    void* block = CFAllocatorAllocate(kCFAllocatorDefault, 64, 0);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(counter.allocations, 1);
    // The block is freed while the allocator that made it is still the default, so allocation and
    // release match.
    CFAllocatorDeallocate(kCFAllocatorDefault, block);
    // Null brings back the built-in allocator; the count staying at 1 below proves it.
    CFAllocatorSetDefault(nullptr);
    block = CFAllocatorAllocate(kCFAllocatorDefault, 64, 0);
    CFAllocatorDeallocate(kCFAllocatorDefault, block);
    EXPECT_EQ(counter.allocations, 1);
    // A size of 0 yields null, not an empty block.
    EXPECT_EQ(CFAllocatorAllocate(kCFAllocatorDefault, 0, 0), nullptr);
}

TEST(CoreFoundation, BundleResourcesAreRegularFilesOfTheRegisteredDirectory) {
    auto dir = std::filesystem::temp_directory_path() / ("pf_coreaudio_bundle_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "sub");
    std::ofstream(dir / "icon.icns") << "icns";
    std::ofstream(dir / "sub" / "other.txt") << "x";
    // An identifier that was not registered gives null.
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("test.bundle")), nullptr);
    registerBundle("test.bundle", dir.string());
    CFBundleRef bundle = CFBundleGetBundleWithIdentifier(CFSTR("test.bundle"));
    ASSERT_NE(bundle, nullptr);
    // The extension may be part of the name, with a null type; the second lookup passes name, type
    // and subfolder apart and finds sub/other.txt. A URL from a Copy function belongs to the
    // caller and is released, while the bundle from a Get function is not.
    CFURLRef url = CFBundleCopyResourceURL(bundle, CFSTR("icon.icns"), nullptr, nullptr);
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(text(CFURLGetString(url)), "file://" + (dir / "icon.icns").string());
    CFRelease(url);
    url = CFBundleCopyResourceURL(bundle, CFSTR("other"), CFSTR("txt"), CFSTR("sub"));
    ASSERT_NE(url, nullptr);
    CFRelease(url);
    EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("missing.icns"), nullptr, nullptr), nullptr);
    EXPECT_EQ(CFBundleCopyResourceURL(bundle, CFSTR("sub"), nullptr, nullptr), nullptr); // a directory
    unregisterBundle("test.bundle");
    EXPECT_EQ(CFBundleGetBundleWithIdentifier(CFSTR("test.bundle")), nullptr);
    std::filesystem::remove_all(dir);
}

TEST(HostStorageTest, KeepsRetainedValuesAndReplacesThem) {
    HostStorage storage;
    EXPECT_EQ(storage.copy("box acquired"), nullptr);
    CFStringRef value = CFStringCreateWithCString(nullptr, "v", kCFStringEncodingUTF8);
    // The storage takes its own count: one for the creator and one for the storage.
    storage.write("key", value);
    EXPECT_EQ(CFGetRetainCount(value), 2);
    // The copy is the same object with one more count, which the caller must release.
    CFPropertyListRef copy = storage.copy("key");
    EXPECT_EQ(copy, value);
    CFRelease(copy);
    // Replacing a value gives up the storage's count on the old one, which leaves only the
    // creator's.
    storage.write("key", kCFBooleanFalse);
    EXPECT_EQ(CFGetRetainCount(value), 1);
    CFRelease(value);
    // Writing null removes the key.
    storage.write("key", nullptr);
    EXPECT_EQ(storage.copy("key"), nullptr);
}

TEST(FourCharCodeTest, NamesPrintableCodesAndHexOtherwise) {
    // The first character goes into the highest byte: n, s, r, t are 6E, 73, 72, 74.
    EXPECT_EQ(fourCC("nsrt"), 0x6E737274u);
    EXPECT_EQ(fourCCName(fourCC("!obj")), "'!obj'");
    // The top byte 0x80 is not a printable character, so the whole code is shown in hex.
    EXPECT_EQ(fourCCName(0x80000004u), "0x80000004");
}

class GlobalQueue : public ::testing::Test {
protected:
    // Runs after a failed assertion as well, so manual time never reaches a later test.
    void TearDown() override { useRealHostClock(); }
};

TEST_F(GlobalQueue, ManualClockRunsDueBlocksInDueOrderOnlyWhenDrained) {
    useManualHostClock(5'000);
    EXPECT_EQ(mach_absolute_time(), 5'000u);
    std::vector<std::string> order;
    dispatch_queue_t queue = dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0);
    // Due at 5000 + 2,000,000,000. Under the manual clock one tick equals one nanosecond.
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 2 * NSEC_PER_SEC), queue,
                   [&] { order.push_back("two seconds"); });
    dispatch_async(queue, [&] {
        order.push_back("async");
        dispatch_async(dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0),
                       [&] { order.push_back("nested"); });
    });
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 1), queue, [&] { order.push_back("one tick"); });
    EXPECT_TRUE(order.empty());
    // The nested block is queued during the drain and still runs in it, which makes two. The
    // one-tick block is due at 5001 and has to wait, although it was queued before the nested one.
    EXPECT_EQ(runGlobalQueueUntilIdle(), 2u);
    EXPECT_EQ(order, (std::vector<std::string>{"async", "nested"}));
    advanceHostClock(1);
    EXPECT_EQ(runGlobalQueueUntilIdle(), 1u);
    // Together with the first tick this stops one tick before the two-second block is due, so it
    // must still be pending.
    advanceHostClock(2 * NSEC_PER_SEC - 2);
    EXPECT_EQ(runGlobalQueueUntilIdle(), 0u);
    EXPECT_EQ(pendingGlobalQueueBlocks(), 1u);
    advanceHostClock(1);
    EXPECT_EQ(runGlobalQueueUntilIdle(), 1u);
    EXPECT_EQ(order.back(), "two seconds");
}

TEST_F(GlobalQueue, SwitchingTheClockDropsQueuedBlocks) {
    useManualHostClock();
    bool ran = false;
    dispatch_async(dispatch_get_global_queue(0, 0), [&] { ran = true; });
    // The block was queued under the manual clock and never drained. Had the switch handed it on
    // to the real queue, the wait below would let it run.
    useRealHostClock();
    waitForGlobalQueueIdle();
    EXPECT_FALSE(ran);
    EXPECT_EQ(pendingGlobalQueueBlocks(), 0u);
}

TEST_F(GlobalQueue, RealClockRunsBlocksOnAnotherThread) {
    std::atomic<bool> ran{false};
    // Not atomic itself: it is written before the flag is set and read after the flag was seen,
    // which orders the two accesses.
    std::thread::id where;
    dispatch_async(dispatch_get_global_queue(0, 0), [&] {
        where = std::this_thread::get_id();
        ran = true;
    });
    // The block refers to locals of this test, so it must have finished before they go out of
    // scope.
    waitForGlobalQueueIdle();
    EXPECT_TRUE(ran);
    EXPECT_NE(where, std::this_thread::get_id());
    mach_timebase_info_data_t timebase{};
    EXPECT_EQ(mach_timebase_info(&timebase), KERN_SUCCESS);
    // A ratio of 1 to 1 means that host ticks are nanoseconds, with no conversion needed.
    EXPECT_EQ(timebase.numer, 1u);
    EXPECT_EQ(timebase.denom, 1u);
    std::uint64_t earlier = mach_absolute_time();
    std::uint64_t later = mach_absolute_time();
    // Two readings may fall on the same tick, so equal is allowed and only going backwards fails.
    EXPECT_LE(earlier, later);
}

} // namespace
