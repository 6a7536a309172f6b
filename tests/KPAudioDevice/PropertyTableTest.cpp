// Every object's property table as the server sees it: which selectors each object has (and in
// which scopes), which are settable, their sizes and their values; and the answers to bad
// objects, selectors, pointers and buffers.
#include "tests/KPAudioDevice/PlugInFixture.h"

#include <vector>

namespace kptest {
namespace {

// One selector and the answers expected for it: whether it is settable, and its size in bytes when
// asked in the global scope without a qualifier. The text needs four characters, because code()
// reads exactly four bytes; shorter names are padded with a space, as in "uid " and "pft ".
struct Row {
    const char* selector;
    bool settable;
    UInt32 size;
    bool inputOutputOnly = false; // HasProperty only in the input and output scopes
};

// Text properties have size 8, that of a CFString reference in a 64-bit process, whatever the
// length of the text. Object ids take 4 bytes each, so "ownd" is 8 for the box and the device,
// while "box#" and "dev#" hold one id each.
const Row kPlugInRows[] = {{"bcls", false, 4}, {"clas", false, 4}, {"stdv", false, 4}, {"lmak", false, 8},
                           {"ownd", false, 8}, {"box#", false, 4}, {"dev#", false, 4}, {"uidb", false, 4},
                           {"uidd", false, 4}, {"rsrc", false, 8}};
// The box owns no objects, so "ownd" has size 0. It still has a row, because an empty list is a
// known property with status 0, unlike a selector the box lacks.
const Row kBoxRows[] = {{"bcls", false, 4}, {"clas", false, 4}, {"stdv", false, 4}, {"ownd", false, 0},
                        {"lnam", true, 8},  {"lmod", false, 8}, {"lmak", false, 8}, {"buid", false, 8},
                        {"tran", false, 4}, {"bhau", false, 4}, {"bhvi", false, 4}, {"bhmi", false, 4},
                        {"bpro", false, 4}, {"bxon", true, 4},  {"bxof", false, 4}, {"bdv#", false, 4},
                        {"iden", true, 4},  {"snum", false, 8}, {"fwvn", false, 8}};
// Some sizes follow from counts: "stm#" is two stream ids of 4 bytes, "nsr#" is 12 value ranges of
// 16 bytes, and "dch2" is two channel numbers. "srnd" is a 12-byte layout header followed by two
// channel descriptions of 20 bytes, 52 in all.
const Row kDeviceRows[] = {
    {"bcls", false, 4},   {"clas", false, 4},       {"stdv", false, 4},       {"lnam", false, 8},
    {"lmak", false, 8},   {"ownd", false, 32},      {"uid ", false, 8},       {"muid", false, 8},
    {"tran", false, 4},   {"akin", false, 4},       {"clkd", false, 4},       {"livn", false, 4},
    {"goin", false, 4},   {"dflt", false, 4, true}, {"sflt", false, 4, true}, {"ltnc", false, 4, true},
    {"stm#", false, 8},   {"ctrl", false, 24},      {"saft", false, 4, true}, {"nsrt", true, 8},
    {"nsr#", false, 192}, {"icon", false, 8},       {"dch2", false, 8, true}, {"srnd", false, 52, true},
    {"ring", false, 4},   {"hidn", true, 4}};
// A format is one 40-byte AudioStreamBasicDescription. The lists of available formats hold ranged
// descriptions, each a format plus a 16-byte rate range, so 672 is 12 entries of 56 bytes, as many
// as the device has rate ranges.
const Row kStreamRows[] = {{"bcls", false, 4},  {"clas", false, 4}, {"stdv", false, 4}, {"ownd", false, 0},
                           {"sact", true, 4},   {"sdir", false, 4}, {"term", false, 4}, {"schn", false, 4},
                           {"ltnc", false, 4},  {"sfmt", true, 40}, {"pft ", true, 40}, {"sfma", false, 672},
                           {"pfta", false, 672}};
// Both forms of the level, scalar and decibel, are settable 4-byte floats. The decibel range
// "lcdr" is a pair of Float64 values, hence 16 bytes.
const Row kVolumeRows[] = {{"bcls", false, 4},  {"clas", false, 4}, {"stdv", false, 4}, {"ownd", false, 0},
                           {"cscp", false, 4},  {"celm", false, 4}, {"lcsv", true, 4},  {"lcdv", true, 4},
                           {"lcdr", false, 16}, {"lcsd", false, 4}, {"lcds", false, 4}};
// The switch value "bcvl" is a whole UInt32 rather than one byte, and a set has to pass all 4
// bytes.
const Row kMuteRows[] = {{"bcls", false, 4}, {"clas", false, 4}, {"stdv", false, 4}, {"ownd", false, 0},
                         {"cscp", false, 4}, {"celm", false, 4}, {"bcvl", true, 4}};

// Pairs an object id with its expected rows. The rows are copied into a vector so that tables of
// different lengths fit one array type.
struct ObjectTable {
    AudioObjectID object;
    std::vector<Row> rows;
};

// Covers ids 1 to 9, with the input and output objects of a kind sharing one set of rows. A
// selector added to just one of a pair therefore needs a separate set. Where the values of a pair
// differ, as in "sdir" or "cscp", NumericValues checks them.
const ObjectTable kTables[] = {
    {kPlugIn, {std::begin(kPlugInRows), std::end(kPlugInRows)}},
    {kBox, {std::begin(kBoxRows), std::end(kBoxRows)}},
    {kDevice, {std::begin(kDeviceRows), std::end(kDeviceRows)}},
    {kInputStream, {std::begin(kStreamRows), std::end(kStreamRows)}},
    {kOutputStream, {std::begin(kStreamRows), std::end(kStreamRows)}},
    {kInputVolume, {std::begin(kVolumeRows), std::end(kVolumeRows)}},
    {kOutputVolume, {std::begin(kVolumeRows), std::end(kVolumeRows)}},
    {kInputMute, {std::begin(kMuteRows), std::end(kMuteRows)}},
    {kOutputMute, {std::begin(kMuteRows), std::end(kMuteRows)}},
};

// Selectors some object answers, to check that the others do not answer them.
std::vector<UInt32> everySelector() {
    // Selectors that several objects share, such as "bcls", appear more than once; that only
    // repeats a check and does not change its result.
    std::vector<UInt32> all;
    for (const auto& table : kTables)
        for (const Row& row : table.rows)
            all.push_back(code(row.selector));
    // This code is in none of the tables, so each object is also asked for a selector that no
    // object has.
    all.push_back(fourCC("zzzz"));
    return all;
}

// Decides from the tables and not by asking the plug-in. A selector that an object answers without
// having a row for it is therefore caught, provided another object's table lists it.
bool answers(const ObjectTable& table, UInt32 selector) {
    for (const Row& row : table.rows)
        if (code(row.selector) == selector) return true;
    return false;
}

using PropertyTable = PlugInTest;

// Makes two passes over each object: first its own rows, which have to be answered, then the
// selectors of the other objects, which have to be refused.
TEST_F(PropertyTable, EveryObjectAnswersItsSelectorsWithTheirSettableFlagAndSize) {
    for (const ObjectTable& table : kTables) {
        for (const Row& row : table.rows) {
            UInt32 selector = code(row.selector);
            SCOPED_TRACE("object " + std::to_string(table.object) + " " + fourCCName(selector));
            // Only HasProperty takes the scope into account for the marked rows: "dflt" is absent
            // in the global scope and present in input and output. Unmarked rows are present in
            // all three.
            EXPECT_EQ(host().hasProperty(table.object, propertyAddress(selector)), !row.inputOutputOnly);
            EXPECT_TRUE(host().hasProperty(table.object, propertyAddress(selector, kInput)));
            EXPECT_TRUE(host().hasProperty(table.object, propertyAddress(selector, kOutput)));
            auto settable = host().isPropertySettable(table.object, propertyAddress(selector));
            EXPECT_EQ(settable.status, 0);
            EXPECT_EQ(settable.value, row.settable);
            // Scope-bound selectors are answered in every scope by the other queries.
            auto size = host().propertyDataSize(table.object, propertyAddress(selector));
            EXPECT_EQ(size.status, 0);
            EXPECT_EQ(size.value, row.size);
        }
        for (UInt32 selector : everySelector()) {
            if (answers(table, selector)) continue;
            SCOPED_TRACE("object " + std::to_string(table.object) + " lacks " + fourCCName(selector));
            EXPECT_FALSE(host().hasProperty(table.object, propertyAddress(selector)));
            EXPECT_EQ(host().isPropertySettable(table.object, propertyAddress(selector)).status,
                      kAudioHardwareUnknownPropertyError);
            EXPECT_EQ(host().propertyDataSize(table.object, propertyAddress(selector)).status,
                      kAudioHardwareUnknownPropertyError);
            // The largest single value in the tables takes 52 bytes, so with 64 the refusal comes
            // from the selector and not from a short buffer.
            EXPECT_EQ(host().propertyData(table.object, propertyAddress(selector), 64).status,
                      kAudioHardwareUnknownPropertyError);
        }
    }
}

// Reads the values of a freshly loaded module, before any setter has run. A test that changes one
// of them does not disturb this one, as the fixture loads the module again.
TEST_F(PropertyTable, NumericValues) {
    struct Case {
        AudioObjectID object;
        const char* selector;
        UInt32 value;
        // Global unless a row says otherwise; the device's scope-bound selectors name input or
        // output, the scopes in which HasProperty admits them.
        AudioObjectPropertyScope scope = kGlobal;
    };
    // "stdv" is the owner's id, so these rows spell out the tree: 0 for the plug-in, 1 for the box
    // and the device, 3 for the streams and controls. "ring" is 16384, the number of frames
    // between two zero time stamps in the loopback tests.
    const Case cases[] = {
        {kPlugIn, "bcls", fourCC("aobj")},
        {kPlugIn, "clas", fourCC("aplg")},
        {kPlugIn, "stdv", 0},
        {kBox, "bcls", fourCC("aobj")},
        {kBox, "clas", fourCC("abox")},
        {kBox, "stdv", 1},
        {kBox, "tran", fourCC("virt")},
        {kBox, "bhau", 1},
        {kBox, "bhvi", 0},
        {kBox, "bhmi", 0},
        {kBox, "bpro", 0},
        {kBox, "bxon", 1},
        {kBox, "bxof", 0},
        {kBox, "iden", 0},
        {kDevice, "bcls", fourCC("aobj")},
        {kDevice, "clas", fourCC("adev")},
        {kDevice, "stdv", 1},
        {kDevice, "tran", fourCC("virt")},
        {kDevice, "clkd", 0},
        {kDevice, "livn", 1},
        {kDevice, "goin", 0},
        {kDevice, "dflt", 1, kInput},
        {kDevice, "sflt", 1, kOutput},
        {kDevice, "ltnc", 0, kInput},
        {kDevice, "saft", 0, kOutput},
        {kDevice, "ring", 16384},
        {kDevice, "hidn", 0},
        {kInputStream, "bcls", fourCC("aobj")},
        {kInputStream, "clas", fourCC("astr")},
        {kInputStream, "stdv", 3},
        {kInputStream, "sact", 1},
        {kInputStream, "sdir", 1},
        {kOutputStream, "sdir", 0},
        {kInputStream, "term", fourCC("micr")},
        {kOutputStream, "term", fourCC("spkr")},
        {kOutputStream, "schn", 1},
        {kOutputStream, "ltnc", 0},
        {kOutputStream, "sact", 1},
        {kInputVolume, "bcls", fourCC("levl")},
        {kOutputVolume, "clas", fourCC("vlme")},
        {kInputVolume, "stdv", 3},
        {kInputVolume, "cscp", fourCC("inpt")},
        {kOutputVolume, "cscp", fourCC("outp")},
        {kOutputVolume, "celm", 0},
        {kInputMute, "bcls", fourCC("togl")},
        {kOutputMute, "clas", fourCC("mute")},
        {kOutputMute, "stdv", 3},
        {kInputMute, "cscp", fourCC("inpt")},
        {kOutputMute, "cscp", fourCC("outp")},
        {kInputMute, "celm", 0},
        {kInputMute, "bcvl", 0},
    };
    for (const Case& c : cases) {
        UInt32 selector = code(c.selector);
        SCOPED_TRACE("object " + std::to_string(c.object) + " " + fourCCName(selector));
        auto reply = host().propertyValue<UInt32>(c.object, propertyAddress(selector, c.scope));
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.value, c.value) << fourCCName(reply.value);
    }
    // Levels are Float32 and the range is a pair of Float64, so they cannot go through the UInt32
    // table. The scalar 1.0 and 0 decibels describe the same full level, which is also the top of
    // the range from -64 to 0.
    auto volume =
        host().propertyValue<Float32>(kOutputVolume, propertyAddress(kAudioLevelControlPropertyScalarValue));
    EXPECT_EQ(volume.value, 1.0f);
    auto decibels =
        host().propertyValue<Float32>(kOutputVolume, propertyAddress(kAudioLevelControlPropertyDecibelValue));
    EXPECT_EQ(decibels.value, 0.0f);
    auto range = host().propertyValue<AudioValueRange>(
        kInputVolume, propertyAddress(kAudioLevelControlPropertyDecibelRange));
    EXPECT_EQ(range.value.mMinimum, -64.0);
    EXPECT_EQ(range.value.mMaximum, 0.0);
}

TEST_F(PropertyTable, TextValuesAreHandedOutForTheCallerToRelease) {
    struct Case {
        AudioObjectID object;
        const char* selector;
        const char* text;
    };
    // The box and the device have the same UID text, so a UID alone does not say which object is
    // meant; the translation selector does. The device's icon is left out because it depends on a
    // registered bundle and has its own test.
    const Case cases[] = {
        {kPlugIn, "lmak", "Apple Inc."},
        {kPlugIn, "rsrc", ""},
        {kBox, "lnam", "KPAudioDevice Box"},
        {kBox, "lmod", "Null Model"},
        {kBox, "lmak", "Apple Inc."},
        {kBox, "buid", "KPAudioDevice2ch_UID"},
        {kBox, "snum", "00000001"},
        {kBox, "fwvn", "1.0"},
        {kDevice, "lnam", "KPAudioDevice"},
        {kDevice, "lmak", "Kalpora Audio Inc."},
        {kDevice, "uid ", "KPAudioDevice2ch_UID"},
        {kDevice, "muid", "KPAudioDevice2ch_ModelUID"},
    };
    for (const Case& c : cases) {
        UInt32 selector = code(c.selector);
        SCOPED_TRACE("object " + std::to_string(c.object) + " " + fourCCName(selector));
        auto reply = host().propertyText(c.object, propertyAddress(selector)); // releases what it got
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.value, c.text);
    }
}

// Checks the contents of the lists, then how a short buffer is treated. Vectors compare element by
// element, so the order of the ids is part of what is expected.
TEST_F(PropertyTable, ListsPerScopeAndPartialBuffers) {
    using IDs = std::vector<AudioObjectID>;
    struct Case {
        AudioObjectID object;
        const char* selector;
        AudioObjectPropertyScope scope;
        // Also holds the two channel numbers of "dch2", which can be read the same way because
        // AudioObjectID is a UInt32.
        IDs ids;
    };
    // The scope filters the list. For "ownd" on the device, input gives 4 to 6, output gives 7 to
    // 9, and global gives both in that order. A scope nobody knows, "wxyz", matches nothing and
    // yields an empty list with status 0, not an error.
    const Case cases[] = {
        {kPlugIn, "ownd", kGlobal, {2, 3}},    {kPlugIn, "box#", kGlobal, {2}},
        {kPlugIn, "dev#", kGlobal, {3}},       {kBox, "bdv#", kGlobal, {3}},
        {kBox, "ownd", kGlobal, {}},           {kDevice, "ownd", kGlobal, {4, 5, 6, 7, 8, 9}},
        {kDevice, "ownd", kInput, {4, 5, 6}},  {kDevice, "ownd", kOutput, {7, 8, 9}},
        {kDevice, "ownd", fourCC("wxyz"), {}}, {kDevice, "stm#", kGlobal, {4, 7}},
        {kDevice, "stm#", kInput, {4}},        {kDevice, "stm#", kOutput, {7}},
        {kDevice, "akin", kGlobal, {3}},       {kDevice, "ctrl", kGlobal, {5, 6, 8, 9}},
        {kDevice, "dch2", kInput, {1, 2}},     {kInputStream, "ownd", kGlobal, {}},
    };
    for (const Case& c : cases) {
        UInt32 selector = code(c.selector);
        SCOPED_TRACE("object " + std::to_string(c.object) + " " + fourCCName(selector) + " in " +
                     fourCCName(c.scope));
        auto reply = host().propertyList<AudioObjectID>(c.object, propertyAddress(selector, c.scope));
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.value, c.ids);
    }
    // A list writes the entries that fit; a single value needs room for all of it.
    auto two = host().propertyData(kDevice, propertyAddress(kAudioObjectPropertyOwnedObjects), 9);
    // Nine bytes have room for two whole ids; the ninth byte stays unused and the reported size is
    // 8.
    ASSERT_EQ(two.status, 0);
    EXPECT_EQ(two.value.size(), 8u);
    // Three bytes hold no whole id, so the list comes back with no entries.
    EXPECT_EQ(host().propertyData(kDevice, propertyAddress(kAudioObjectPropertyOwnedObjects), 3).value.size(),
              0u);
    // From here on, each buffer is one byte short of a single value: 3 of 4 for the class, 7 of 8
    // for the rate and for the UID's reference, and 51 of 52 for the layout. A partial value would
    // be useless to the caller, so these are errors.
    EXPECT_EQ(host().propertyData(kDevice, propertyAddress(kAudioObjectPropertyClass), 3).status,
              kAudioHardwareBadPropertySizeError);
    EXPECT_EQ(host().propertyData(kDevice, propertyAddress(kAudioDevicePropertyNominalSampleRate), 7).status,
              kAudioHardwareBadPropertySizeError);
    EXPECT_EQ(host().propertyData(kDevice, propertyAddress(kAudioDevicePropertyDeviceUID), 7).status,
              kAudioHardwareBadPropertySizeError);
    EXPECT_EQ(
        host()
            .propertyData(kDevice, propertyAddress(kAudioDevicePropertyPreferredChannelLayout, kOutput), 51)
            .status,
        kAudioHardwareBadPropertySizeError);
}

TEST_F(PropertyTable, PreferredChannelLayoutNamesLeftThenRight) {
    auto reply = host().propertyData(
        kDevice, propertyAddress(kAudioDevicePropertyPreferredChannelLayout, kOutput), 52);
    ASSERT_EQ(reply.status, 0);
    // Has to hold before the copy, which reads 52 bytes whatever the reply's real size is.
    ASSERT_EQ(reply.value.size(), 52u);
    // Views the layout as 13 words of 4 bytes: tag, bitmap and number of descriptions, then five
    // words for each channel, namely label, flags and three coordinates.
    UInt32 words[13];
    std::memcpy(words, reply.value.data(), sizeof words);
    // A tag of 0 means that the descriptions define the layout, and there are 2 of them. The
    // coordinates are floats, but 0.0 has all bits clear, so comparing them as integers works.
    const UInt32 expected[13] = {0, 0, 2, /*left*/ 1, 0, 0, 0, 0, /*right*/ 2, 0, 0, 0, 0};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(words[i], expected[i]) << "word " << i;
}

// The qualifier is the CFStringRef itself, passed by address. Its size is thus 8, the size of the
// reference, and does not depend on the length of the UID.
TEST_F(PropertyTable, UIDTranslationsNeedATextQualifier) {
    CFStringRef deviceUID = CFStringCreateWithCString(nullptr, "KPAudioDevice2ch_UID", kCFStringEncodingUTF8);
    CFStringRef otherUID = CFStringCreateWithCString(nullptr, "BuiltInSpeakerDevice", kCFStringEncodingUTF8);
    struct Case {
        const char* selector;
        CFStringRef uid;
        UInt32 qualifierSize;
        OSStatus status;
        AudioObjectID answer;
    };
    // A UID that matches nothing and a null reference both give object 0 with status 0, since not
    // finding an object is a valid answer. Only a qualifier of the wrong size, 4 or 0 here, is an
    // error. The first two rows turn the same UID into the device and the box.
    const Case cases[] = {{"uidd", deviceUID, 8, 0, kDevice},
                          {"uidb", deviceUID, 8, 0, kBox},
                          {"uidd", otherUID, 8, 0, 0},
                          {"uidb", otherUID, 8, 0, 0},
                          {"uidd", nullptr, 8, 0, 0},
                          {"uidd", deviceUID, 4, kAudioHardwareBadPropertySizeError, 0},
                          {"uidb", deviceUID, 0, kAudioHardwareBadPropertySizeError, 0}};
    for (const Case& c : cases) {
        UInt32 selector = code(c.selector);
        SCOPED_TRACE(fourCCName(selector) + " qualifier size " + std::to_string(c.qualifierSize));
        auto reply = host().propertyData(kPlugIn, propertyAddress(selector), 4, &c.uid, c.qualifierSize);
        EXPECT_EQ(reply.status, c.status);
        // A refused query has no id to compare, so the answer column of those rows is only a
        // filler.
        if (c.status == 0) {
            AudioObjectID id = 99;
            ASSERT_EQ(reply.value.size(), 4u);
            std::memcpy(&id, reply.value.data(), 4);
            EXPECT_EQ(id, c.answer);
        }
    }
    // The qualifier is good here, but 3 bytes cannot hold the id, so the output buffer is checked
    // as well.
    EXPECT_EQ(host()
                  .propertyData(kPlugIn, propertyAddress(kAudioPlugInPropertyTranslateUIDToDevice), 3,
                                &deviceUID, 8)
                  .status,
              kAudioHardwareBadPropertySizeError);
    // The test owns both strings because it created them, and the cases only borrow them, so they
    // are released after the last query.
    CFRelease(deviceUID);
    CFRelease(otherUID);
}

// The order of the steps matters: the first query relies on no bundle being registered under this
// identifier, and each later one on the registration just before it.
TEST_F(PropertyTable, IconIsTheBundleResourceOrAnUnspecifiedError) {
    auto missing = host().propertyText(kDevice, propertyAddress(kAudioDevicePropertyIcon));
    EXPECT_EQ(missing.status, kAudioHardwareUnspecifiedError); // no bundle registered
    pf::coreaudio::registerBundle("audio.Kalpora.KPAudioDevice", KPAUDIODEVICE_RESOURCES);
    auto icon = host().propertyText(kDevice, propertyAddress(kAudioDevicePropertyIcon));
    EXPECT_EQ(icon.status, 0);
    EXPECT_EQ(icon.value, std::string("file://") + KPAUDIODEVICE_RESOURCES + "/KPAudioDevice.icns");
    // Registering the identifier again points it at another folder. A bundle that is known but
    // lacks the icon file gives the same error as no bundle at all.
    pf::coreaudio::registerBundle("audio.Kalpora.KPAudioDevice", "/nonexistent-resources");
    EXPECT_EQ(host().propertyText(kDevice, propertyAddress(kAudioDevicePropertyIcon)).status,
              kAudioHardwareUnspecifiedError);
    // The fixture's TearDown does not remove the registration, so it is taken back here; left in
    // place, it would break the first check if the test were repeated in this process.
    pf::coreaudio::unregisterBundle("audio.Kalpora.KPAudioDevice");
}

TEST_F(PropertyTable, BadObjectsAddressesAndPointersAreRefused) {
    // The null-pointer cases go through the raw method table, because the host's helpers take the
    // address as a value and leave no way to pass null for it.
    const auto& table = host().driverInterface();
    AudioServerPlugInDriverRef driver = host().driver();
    AudioObjectPropertyAddress address = propertyAddress(kAudioObjectPropertyClass);
    UInt32 size = 0;
    UInt32 value = 0;
    Boolean flag = false;
    // Valid ids run from 1 to 9, so these are the value just below, the value just above, and the
    // largest a UInt32 can hold.
    for (AudioObjectID object : {AudioObjectID(0), AudioObjectID(10), AudioObjectID(0xFFFFFFFF)}) {
        SCOPED_TRACE(object);
        EXPECT_FALSE(host().hasProperty(object, address));
        EXPECT_EQ(host().isPropertySettable(object, address).status, kAudioHardwareBadObjectError);
        EXPECT_EQ(host().propertyDataSize(object, address).status, kAudioHardwareBadObjectError);
        EXPECT_EQ(host().propertyData(object, address, 4).status, kAudioHardwareBadObjectError);
        EXPECT_EQ(host().setPropertyValue(object, address, value), kAudioHardwareBadObjectError);
    }
    // The driver and the objects in the calls below are valid, so a null pointer is what gets
    // refused. HasProperty has no status to return and says false instead.
    const OSStatus nope = kAudioHardwareIllegalOperationError;
    EXPECT_FALSE(table.HasProperty(driver, kDevice, 0, nullptr));
    EXPECT_EQ(table.IsPropertySettable(driver, kDevice, 0, nullptr, &flag), nope);
    EXPECT_EQ(table.IsPropertySettable(driver, kDevice, 0, &address, nullptr), nope);
    EXPECT_EQ(table.GetPropertyDataSize(driver, kDevice, 0, nullptr, 0, nullptr, &size), nope);
    EXPECT_EQ(table.GetPropertyDataSize(driver, kDevice, 0, &address, 0, nullptr, nullptr), nope);
    // This call and the next two null one pointer at a time: the address, the place for the size,
    // and the data buffer.
    EXPECT_EQ(table.GetPropertyData(driver, kDevice, 0, nullptr, 0, nullptr, 4, &size, &value), nope);
    EXPECT_EQ(table.GetPropertyData(driver, kDevice, 0, &address, 0, nullptr, 4, nullptr, &value), nope);
    EXPECT_EQ(table.GetPropertyData(driver, kDevice, 0, &address, 0, nullptr, 4, &size, nullptr), nope);
    EXPECT_EQ(table.SetPropertyData(driver, kDevice, 0, nullptr, 0, nullptr, 4, &value), nope);
    // The class cannot be set either, yet the answer is about the null pointer, which shows that
    // pointers are checked before the selector.
    EXPECT_EQ(table.SetPropertyData(driver, kOutputMute, 0, &address, 0, nullptr, 4, nullptr), nope);
}

TEST_F(PropertyTable, SettersRefuseWhatTheyCannotSetAndWrongSizes) {
    struct Case {
        AudioObjectID object;
        const char* selector;
        UInt32 size;
        OSStatus status;
    };
    // Two kinds of refusal are mixed here. A selector with no setter is unknown even when the size
    // fits, as with "clas" and 4 bytes. A settable one needs its exact size: "bxon" refuses 2
    // bytes and "sact" refuses 8, though both take 4.
    const Case cases[] = {
        {kPlugIn, "clas", 4, kAudioHardwareUnknownPropertyError},
        {kPlugIn, "dev#", 4, kAudioHardwareUnknownPropertyError},
        {kBox, "clas", 4, kAudioHardwareUnknownPropertyError},
        {kBox, "bxon", 2, kAudioHardwareBadPropertySizeError},
        {kBox, "lnam", 4, kAudioHardwareBadPropertySizeError},
        {kDevice, "hidn", 4, kAudioHardwareUnknownPropertyError},
        {kDevice, "lnam", 8, kAudioHardwareUnknownPropertyError},
        {kDevice, "nsrt", 4, kAudioHardwareBadPropertySizeError},
        {kInputStream, "sdir", 4, kAudioHardwareUnknownPropertyError},
        {kInputStream, "sact", 8, kAudioHardwareBadPropertySizeError},
        {kOutputStream, "sfmt", 36, kAudioHardwareBadPropertySizeError},
        {kInputVolume, "lcdr", 16, kAudioHardwareUnknownPropertyError},
        {kOutputVolume, "lcsv", 8, kAudioHardwareBadPropertySizeError},
        {kInputMute, "cscp", 4, kAudioHardwareUnknownPropertyError},
        {kOutputMute, "bcvl", 1, kAudioHardwareBadPropertySizeError},
    };
    // The contents do not matter, as each set has to be refused before it uses them. The array
    // only has to cover the largest size passed, which is 36.
    unsigned char zeros[64] = {};
    for (const Case& c : cases) {
        UInt32 selector = code(c.selector);
        SCOPED_TRACE("object " + std::to_string(c.object) + " " + fourCCName(selector));
        EXPECT_EQ(host().setPropertyData(c.object, propertyAddress(selector), zeros, c.size), c.status);
    }
    // Notices are queued rather than sent at once, so the queue is drained first; otherwise empty
    // lists would only show that nothing had run yet. A refused set must leave neither a notice
    // nor a request for a configuration change.
    runQueued();
    EXPECT_TRUE(host().notices().empty());
    EXPECT_TRUE(host().configurationChangeRequests().empty());
}

} // namespace
} // namespace kptest
