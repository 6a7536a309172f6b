// The box: acquisition (which lists or withdraws the device and persists in the host's
// storage), its name, and the identify request with its delayed notice.
#include "tests/KPAudioDevice/PlugInFixture.h"

#include <vector>

namespace kptest {
namespace {

using IDs = std::vector<AudioObjectID>;
using Selectors = std::vector<AudioObjectPropertySelector>;

// Drives the box object through the host's property calls and checks three effects: the values
// read back, the notices sent and what lands in the host's storage. Notices pile up in the host,
// so the tests compare the whole list, and those that come later show up only after runQueued(),
// for identify once the host clock has been advanced as well. reload() brings the plug-in up again
// from the same storage, which is how persistence is tested. In the expected lists, object 2 is
// the box and object 3 the device.
class Box : public PlugInTest {
protected:
    IDs list(AudioObjectID object, AudioObjectPropertySelector selector) {
        return host().propertyList<AudioObjectID>(object, propertyAddress(selector)).value;
    }
    OSStatus setAcquired(UInt32 value) {
        return host().setPropertyValue(kBox, propertyAddress(kAudioBoxPropertyAcquired), value);
    }
    // A non-null result belongs to the caller, who must release it.
    CFPropertyListRef stored() { return host().storage()->copy("box acquired"); }
};

// Follows one acquisition through release, reload and acquiring again. The box stays owned by the
// plug-in throughout; only the device comes and goes.
TEST_F(Box, ReleasingWithdrawsTheDevicePersistsAndSurvivesAReload) {
    EXPECT_EQ(list(kPlugIn, kAudioObjectPropertyOwnedObjects), (IDs{2, 3}));
    EXPECT_EQ(list(kPlugIn, kAudioPlugInPropertyDeviceList), (IDs{3}));
    // The starting acquisition is a default: nothing is written to storage until it changes.
    EXPECT_EQ(stored(), nullptr);

    ASSERT_EQ(setAcquired(0), 0);
    EXPECT_EQ(list(kPlugIn, kAudioObjectPropertyOwnedObjects), (IDs{2}));
    EXPECT_EQ(list(kPlugIn, kAudioPlugInPropertyDeviceList), IDs{});
    EXPECT_EQ(list(kBox, kAudioBoxPropertyDeviceList), IDs{});
    // Sizes must follow the lists: no device gives 0 bytes, and the one remaining AudioObjectID,
    // the box, gives 4.
    EXPECT_EQ(host().propertyDataSize(kPlugIn, propertyAddress(kAudioPlugInPropertyDeviceList)).value, 0u);
    EXPECT_EQ(host().propertyDataSize(kPlugIn, propertyAddress(kAudioObjectPropertyOwnedObjects)).value, 4u);
    EXPECT_EQ(host().propertyValue<UInt32>(kBox, propertyAddress(kAudioBoxPropertyAcquired)).value, 0u);
    CFPropertyListRef value = stored();
    ASSERT_NE(value, nullptr);
    // Comparing pointers is enough, since kCFBooleanFalse is a single shared object. It also shows
    // that a boolean is stored, not the number that was set.
    EXPECT_EQ(value, kCFBooleanFalse);
    CFRelease(value);

    // The box's own notice comes at once; the plug-in's device list from the global queue.
    auto notices = host().notices();
    // Checked before runQueued(), so the plug-in's notice must not be here yet. Both selectors
    // arrive in one notice because releasing changes the flag and the box's device list together.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].object, kBox);
    EXPECT_EQ(notices[0].selectors(), (Selectors{kAudioBoxPropertyAcquired, kAudioBoxPropertyDeviceList}));
    runQueued();
    notices = host().notices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].object, kPlugIn);
    EXPECT_EQ(notices[1].selectors(), Selectors{kAudioPlugInPropertyDeviceList});

    // Without the stored false, the reloaded box would start acquired, as it did at the top of
    // this test.
    reload();
    EXPECT_EQ(list(kPlugIn, kAudioPlugInPropertyDeviceList), IDs{});
    EXPECT_EQ(host().propertyValue<UInt32>(kBox, propertyAddress(kAudioBoxPropertyAcquired)).value, 0u);

    ASSERT_EQ(setAcquired(7), 0); // nonzero acquires
    EXPECT_EQ(list(kPlugIn, kAudioPlugInPropertyDeviceList), (IDs{3}));
    EXPECT_EQ(list(kBox, kAudioBoxPropertyDeviceList), (IDs{3}));
    value = stored();
    EXPECT_EQ(value, kCFBooleanTrue);
    if (value) CFRelease(value);
}

// The box starts acquired, so setting 1 is no change: even after the queue has run there is no
// notice, and storage stays empty.
TEST_F(Box, SettingTheCurrentAcquisitionSendsNothing) {
    ASSERT_EQ(setAcquired(1), 0);
    runQueued();
    EXPECT_TRUE(host().notices().empty());
    EXPECT_EQ(stored(), nullptr);
}

// Numbers and booleans count by their value, so 0 and false release the box. A value of another
// type counts as acquired: the text "no" gives 1, as its content is not interpreted.
TEST_F(Box, StoredNumbersAndOtherValuesDecideTheAcquisitionAtLoad) {
    struct Case {
        const char* name;
        CFPropertyListRef value; // owned by the case list below
        UInt32 acquired;
    };
    SInt32 zero = 0, two = 2;
    CFNumberRef numberZero = CFNumberCreate(nullptr, kCFNumberSInt32Type, &zero);
    CFNumberRef numberTwo = CFNumberCreate(nullptr, kCFNumberSInt32Type, &two);
    CFStringRef text = CFStringCreateWithCString(nullptr, "no", kCFStringEncodingUTF8);
    const Case cases[] = {{"number 0", numberZero, 0},
                          {"number 2", numberTwo, 1},
                          {"text", text, 1},
                          {"false", kCFBooleanFalse, 0},
                          {"true", kCFBooleanTrue, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same key and reloads, as the stored value is looked at on load.
        // The created objects must live until the loop ends, so they are released after it.
        host().storage()->write("box acquired", c.value);
        reload();
        EXPECT_EQ(host().propertyValue<UInt32>(kBox, propertyAddress(kAudioBoxPropertyAcquired)).value,
                  c.acquired);
    }
    CFRelease(numberZero);
    CFRelease(numberTwo);
    CFRelease(text);
}

TEST_F(Box, NameIsRetainedAndAnnounced) {
    CFStringRef name = CFStringCreateWithCString(nullptr, "Studio Loopback", kCFStringEncodingUTF8);
    ASSERT_EQ(host().setPropertyValue(kBox, propertyAddress(kAudioObjectPropertyName), name), 0);
    // A created string starts with a count of 1, so 2 shows that the box holds its own reference
    // and the caller may release its own.
    EXPECT_EQ(CFGetRetainCount(name), 2); // ours and the box's
    EXPECT_EQ(host().propertyText(kBox, propertyAddress(kAudioObjectPropertyName)).value, "Studio Loopback");
    auto notices = host().notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].object, kBox);
    EXPECT_EQ(notices[0].selectors(), Selectors{kAudioObjectPropertyName});

    CFStringRef next = CFStringCreateWithCString(nullptr, "Second", kCFStringEncodingUTF8);
    ASSERT_EQ(host().setPropertyValue(kBox, propertyAddress(kAudioObjectPropertyName), next), 0);
    // Checked while the test still holds its reference; otherwise the string could already be gone
    // and reading its count would be invalid.
    EXPECT_EQ(CFGetRetainCount(name), 1); // the box let the old name go
    CFRelease(name);
    CFRelease(next);
    EXPECT_EQ(host().propertyText(kBox, propertyAddress(kAudioObjectPropertyName)).value, "Second");

    // A null name is refused and the box keeps the name it had.
    CFStringRef none = nullptr;
    EXPECT_EQ(host().setPropertyValue(kBox, propertyAddress(kAudioObjectPropertyName), none),
              kAudioHardwareIllegalOperationError);
    EXPECT_EQ(host().propertyText(kBox, propertyAddress(kAudioObjectPropertyName)).value, "Second");
}

// Identify acts as a trigger, not a stored value: it reads back as 0 right after being set to 1.
// The log line is immediate and the notice waits for the host clock.
TEST_F(Box, IdentifyLogsAtOnceAndAnnouncesTwoSecondsLater) {
    SystemLogCapture log;
    ASSERT_EQ(host().setPropertyValue(kBox, propertyAddress(kAudioObjectPropertyIdentify), UInt32(1)), 0);
    std::string text = log.text();
    EXPECT_NE(
        text.find("The identify property has been set on the Box implemented by the KPAudioDevice driver."),
        std::string::npos)
        << text;
    EXPECT_EQ(host().propertyValue<UInt32>(kBox, propertyAddress(kAudioObjectPropertyIdentify)).value, 0u);

    // The clock counts nanoseconds. One short of two seconds must release nothing, and the single
    // nanosecond added next completes the delay.
    pf::coreaudio::advanceHostClock(2'000'000'000 - 1);
    runQueued();
    EXPECT_TRUE(host().notices().empty());
    pf::coreaudio::advanceHostClock(1);
    runQueued();
    auto notices = host().notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].object, kBox);
    EXPECT_EQ(notices[0].selectors(), Selectors{kAudioObjectPropertyIdentify});

    // A second capture keeps the first request's log text out of this check. UInt16 is 2 bytes
    // where the property takes 4, so the set fails.
    SystemLogCapture again;
    EXPECT_EQ(host().setPropertyValue(kBox, propertyAddress(kAudioObjectPropertyIdentify), UInt16(1)),
              kAudioHardwareBadPropertySizeError);
    EXPECT_NE(again.text().find("identify property"), std::string::npos); // logged before the size check
    pf::coreaudio::advanceHostClock(3'000'000'000);
    runQueued();
    // Three seconds exceed the delay, so a count still at 1 proves that the refused request
    // scheduled no notice.
    EXPECT_EQ(host().notices().size(), 1u);
}

} // namespace
} // namespace kptest
