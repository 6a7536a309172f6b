// The plug-in's entry: the module's exports, the factory, interface queries and reference
// counting, initialisation, and the device-level operations.
#include "tests/KPAudioDevice/PlugInFixture.h"

#include <dlfcn.h>

namespace kptest {
namespace {

using PlugInEntry = PlugInTest;

// A null answer from the lookup means the module does not export the name. The flag's address is
// asserted before it is read, since a missing export would otherwise crash the test instead of
// failing it.
TEST_F(PlugInEntry, ModuleExportsOnlyTheFactoryAndTheShowFlag) {
    EXPECT_NE(host().symbol("KPAudioDevice_Create"), nullptr);
    auto* shown = static_cast<SInt32*>(host().symbol("gIsShow"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(*shown, 1);
    // A null answer cannot tell a hidden name from one that does not exist, so this list has to
    // follow renames in the module.
    for (const char* hidden : {"KPAudioDevice_Initialize", "KPAudioDevice_DoIOOperation", "gPlugIn_RefCount",
                               "gAudioServerPlugInDriverInterface", "gBox_Acquired"}) {
        SCOPED_TRACE(hidden);
        EXPECT_EQ(host().symbol(hidden), nullptr);
    }
}

// The UUID asked for decides the answer. The plug-in type gives the same driver reference the host
// holds; the driver interface's UUID, which QueryInterface accepts, gives null here, as does a
// null UUID.
TEST_F(PlugInEntry, FactoryLogsAndAnswersTheDriverOnlyForThePlugInType) {
    auto factory = reinterpret_cast<CFPlugInFactoryFunction>(host().symbol("KPAudioDevice_Create"));
    ASSERT_NE(factory, nullptr);
    // The factory calls have to run while this object is alive and before text(), which ends the
    // capture of stderr and is therefore called just once.
    SystemLogCapture log;
    void* driver = factory(kCFAllocatorDefault, kAudioServerPlugInTypeUUID());
    void* other = factory(kCFAllocatorDefault, kAudioServerPlugInDriverInterfaceUUID());
    void* none = factory(kCFAllocatorDefault, nullptr);
    std::string text = log.text();
    EXPECT_EQ(driver, host().driver());
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(text.find("Kalpora driver start running!"), std::string::npos) << text;
    // The factory leaves the count alone: the host's one query made it 1.
    EXPECT_EQ(host().driverInterface().AddRef(host().driver()), 2u);
    // Takes back the reference added above, so the count is 1 again when the fixture destroys the
    // host.
    EXPECT_EQ(host().driverInterface().Release(host().driver()), 1u);
}

// Keeps its own count beside the plug-in's: an accepted query adds one reference and a refused one
// adds none. It goes from 1 to 2 after IUnknown, to 3 after the driver interface, and stays 3
// after the plug-in type.
TEST_F(PlugInEntry, QueryInterfaceCountsTheTwoKnownInterfacesAndRefusesOthers) {
    const auto& table = host().driverInterface();
    void* driver = host().driver();
    struct Case {
        const char* name;
        CFUUIDRef uuid;
        HRESULT answer;
    };
    const Case cases[] = {{"IUnknown", IUnknownUUID(), 0},
                          {"driver interface", kAudioServerPlugInDriverInterfaceUUID(), 0},
                          {"plug-in type", kAudioServerPlugInTypeUUID(), E_NOINTERFACE}};
    ULONG count = 1; // the host's own query
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* out = nullptr;
        EXPECT_EQ(table.QueryInterface(driver, CFUUIDGetUUIDBytes(c.uuid), &out), c.answer);
        if (c.answer == 0) {
            EXPECT_EQ(out, driver);
            ++count;
        } else {
            EXPECT_EQ(out, nullptr);
        }
        // The count shows only in what AddRef and Release return, so this pair probes it and
        // leaves it unchanged: at 2, AddRef answers 3 and Release answers 2.
        EXPECT_EQ(table.AddRef(driver), count + 1);
        EXPECT_EQ(table.Release(driver), count);
    }
    EXPECT_EQ(table.QueryInterface(driver, CFUUIDGetUUIDBytes(IUnknownUUID()), nullptr),
              kAudioHardwareIllegalOperationError);
}

// Release at 0 answers 0 again instead of wrapping to a huge unsigned number. The AddRef that
// follows answers 1, which proves the count stayed at 0 and restores the host's one reference.
TEST_F(PlugInEntry, ReleaseStopsAtZeroAndAWrongDriverIsRefusedEverywhere) {
    const auto& table = host().driverInterface();
    EXPECT_EQ(table.Release(host().driver()), 0u);
    EXPECT_EQ(table.Release(host().driver()), 0u);
    EXPECT_EQ(table.AddRef(host().driver()), 1u);

    // A driver reference points to a pointer to the method table. This one is a readable address
    // with a null table behind it, so the plug-in has to compare the reference itself rather than
    // call through it.
    AudioServerPlugInDriverInterface* otherTable = nullptr;
    AudioServerPlugInDriverRef wrong = &otherTable;
    AudioObjectPropertyAddress address = propertyAddress(kAudioObjectPropertyClass);
    UInt32 size = 0;
    Boolean flag = false;
    // AddRef and Release return a count and HasProperty a boolean, so their refusals are 0 and
    // false; the other calls have a status to return.
    EXPECT_EQ(table.AddRef(wrong), 0u);
    EXPECT_EQ(table.Release(wrong), 0u);
    EXPECT_EQ(table.Initialize(wrong, nullptr), kAudioHardwareBadObjectError);
    EXPECT_FALSE(table.HasProperty(wrong, kDevice, 0, &address));
    EXPECT_EQ(table.IsPropertySettable(wrong, kDevice, 0, &address, &flag), kAudioHardwareBadObjectError);
    EXPECT_EQ(table.GetPropertyDataSize(wrong, kDevice, 0, &address, 0, nullptr, &size),
              kAudioHardwareBadObjectError);
    EXPECT_EQ(table.StartIO(wrong, kDevice, 0), kAudioHardwareBadObjectError);
    EXPECT_EQ(table.PerformDeviceConfigurationChange(wrong, kDevice, 48000, nullptr),
              kAudioHardwareBadObjectError);
}

TEST_F(PlugInEntry, DevicesCannotBeMadeAndClientsAreAcceptedOnlyForTheDevice) {
    const auto& table = host().driverInterface();
    AudioServerPlugInDriverRef driver = host().driver();
    AudioObjectID made = 0;
    EXPECT_EQ(table.CreateDevice(driver, nullptr, nullptr, &made), kAudioHardwareUnsupportedOperationError);
    EXPECT_EQ(table.DestroyDevice(driver, kDevice), kAudioHardwareUnsupportedOperationError);
    // Client 7 of process 1234, with no bundle identifier. The same record goes to each object, so
    // the object alone decides the answer.
    AudioServerPlugInClientInfo client{7, 1234, true, nullptr};
    for (AudioObjectID object : {kPlugIn, kBox, kDevice, kInputStream, AudioObjectID(10)}) {
        SCOPED_TRACE(object);
        OSStatus expected = object == kDevice ? 0 : kAudioHardwareBadObjectError;
        EXPECT_EQ(table.AddDeviceClient(driver, object, &client), expected);
        EXPECT_EQ(table.RemoveDeviceClient(driver, object, &client), expected);
        // No change is pending here, and aborting one for the device still answers 0.
        EXPECT_EQ(table.AbortDeviceConfigurationChange(driver, object, 48000, nullptr), expected);
    }
}

// Runs without the fixture because it makes its own loads, both of which have to fail.
TEST(PlugInLoad, FailuresNameTheModuleAndTheStep) {
    struct Case {
        const char* path;
        const char* factory;
        const char* message;
    };
    const Case cases[] = {
        {"/nonexistent/KPAudioDevice.so", "KPAudioDevice_Create", "cannot open the module"},
        {KPAUDIODEVICE_MODULE, "KPAudioDevice_Initialize", "no factory KPAudioDevice_Initialize"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto loaded = PlugInHost::load(c.path, {c.factory, nullptr});
        ASSERT_FALSE(loaded.ok());
        EXPECT_NE(loaded.error().message.find(c.path), std::string::npos) << loaded.error().message;
        EXPECT_NE(loaded.error().message.find(c.message), std::string::npos) << loaded.error().message;
    }
}

TEST_F(PlugInEntry, EveryLoadStartsFromTheInitialState) {
    UInt32 muted = 1;
    ASSERT_EQ(host().setPropertyValue(kOutputMute, propertyAddress(kAudioBooleanControlPropertyValue), muted),
              0);
    changeRate(96000);
    // A rate of 200.0 is accepted with status 0, and the hidden flag reads 1 straight after, with
    // no queue run and no configuration change performed.
    ASSERT_EQ(host().setPropertyValue(kDevice, propertyAddress(kAudioDevicePropertyNominalSampleRate), 200.0),
              0);
    ASSERT_EQ(host().propertyValue<UInt32>(kDevice, propertyAddress(kAudioDevicePropertyIsHidden)).value, 1u);

    // Destroying the host unloads the module. RTLD_NOLOAD returns a handle only for a module that
    // is still mapped, so null proves the unload; otherwise the next load could find the old
    // static state.
    m_host.reset();
    void* stillLoaded = dlopen(KPAUDIODEVICE_MODULE, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(stillLoaded, nullptr) << "the module stayed mapped after its host was destroyed";
    // A handle obtained with RTLD_NOLOAD holds a reference of its own, so it is given back even
    // though the check has already failed.
    if (stillLoaded) dlclose(stillLoaded);
    // Loads with no storage argument, so nothing the first host stored is passed on; reload()
    // would hand it over.
    load();
    EXPECT_EQ(
        host().propertyValue<UInt32>(kInputMute, propertyAddress(kAudioBooleanControlPropertyValue)).value,
        0u);
    EXPECT_EQ(
        host().propertyValue<Float64>(kDevice, propertyAddress(kAudioDevicePropertyNominalSampleRate)).value,
        44100.0);
    EXPECT_EQ(host().propertyValue<UInt32>(kDevice, propertyAddress(kAudioDevicePropertyIsHidden)).value, 0u);
    EXPECT_EQ(host().propertyText(kBox, propertyAddress(kAudioObjectPropertyName)).value,
              "KPAudioDevice Box");
}

} // namespace
} // namespace kptest
