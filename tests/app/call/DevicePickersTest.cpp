// The in-call device pickers as the host and a person use them: their sizes over device lists
// programmed through the SDK stand-in, the rows' names and marks, switching a device with the
// stand-in's built-in devices, the settings row opening the right settings page, and the rows'
// pointer tracking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/call/CallArea.h"
#include "app/call/CameraDevicesView.h"
#include "app/call/DeviceChooserSeam.h"
#include "app/call/DevicesButtonView.h"
#include "app/call/DevicesCell.h"
#include "app/call/DevicesView.h"
#include "app/core/windowCenter.h"
#include "platform/ui/Automation.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowController.h"
#include "tests/app/core/LogCapture.h"
#include "tests/app/widgets/ApplicationWindowsFixture.h"

namespace {

using applicationtest::device;
namespace automation = pf::ui::automation;

const pf::ui::Color kBlue = pf::ui::Color::rgb(0.263, 0.506, 1.0);

// Stands in for the settings window's content. It derives from both bases because the window needs
// a view controller and the seam lookup needs the chooser interface. Pages are kept in call order,
// true as "audio" and false as "video", so a test can check a whole sequence of clicks.
class FakeSettingsView : public pf::ui::ViewController, public DeviceChooserSeam {
public:
    void chooseButton(bool audio) override { pages.push_back(audio ? "audio" : "video"); }
    std::vector<std::string> pages;
};

// Fixture that opens pickers, reads their rows back as text and registers a fake settings window
// on request. A test that wants the settings view to be unavailable simply does not call
// registerSettings.
class DevicePickersTest : public applicationtest::ApplicationWindowsTest {
protected:
    void SetUp() override {
        ApplicationWindowsTest::SetUp();
        registerCallArea();
    }

    // The host's steps: reload, then give the panel the size it asked for.
    template <class Picker> void open(Picker& picker) {
        // Choosing a device hides the picker, so opening the same one again has to show it first.
        picker.setHidden(false);
        picker.reloadData(KPDeviceType::microphone);
        // The size is read after the reload, since viewWidth and viewHeight follow the device
        // lists just loaded.
        picker.setFrameSize(
            {static_cast<double>(picker.viewWidth()), static_cast<double>(picker.viewHeight())});
        drain();
    }
    std::shared_ptr<DevicesView> openAudio() {
        auto picker = add(DevicesView::create({10, 10, 205, 92}));
        open(*picker);
        return picker;
    }
    std::shared_ptr<CameraDevicesView> openCamera() {
        auto picker = add(CameraDevicesView::create({10, 10, 205, 64}));
        open(*picker);
        return picker;
    }
    static std::vector<std::shared_ptr<DevicesCell>> rows(pf::ui::TableView& table) {
        std::vector<std::shared_ptr<DevicesCell>> found;
        // Covers the rows the table reports as visible, so a picker goes through open() first to
        // get a frame that fits its lists.
        for (int row : table.visibleRows())
            found.push_back(std::dynamic_pointer_cast<DevicesCell>(table.view(0, row)));
        return found;
    }
    // Each row as "<shown name>", with " *" when marked.
    static std::vector<std::string> shown(pf::ui::TableView& table) {
        std::vector<std::string> out;
        for (const auto& cell : rows(table)) {
            auto mark = cell->chooseImg()->image();
            // The image may be null on an unmarked row, so it is tested before its name is read.
            out.push_back(cell->deviceName()->stringValue() +
                          (mark && mark->name() == "deviceChoose" ? " *" : ""));
        }
        return out;
    }
    std::shared_ptr<FakeSettingsView> registerSettings() {
        auto view = std::make_shared<FakeSettingsView>();
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns the view.
        EXPECT_TRUE(windowCenter::shared()
                        .registerFactory(windowCenter::Window::settingWindow,
                                         [view] {
                                             auto controller = pf::ui::WindowController::create(
                                                 pf::ui::Window::create({0, 0, 600, 400}));
                                             controller->setContentViewController(view);
                                             return controller;
                                         })
                        .ok());
        return view;
    }
};

TEST_F(DevicePickersTest, AudioPickerSizeFollowsItsDevicesAndTheLongestName) {
    const std::string narrow = std::string(25, 'A') + "\n" + std::string(14, 'B'); // 40 characters, 25 wide
    // Counting bytes would let this name's 90 beat the other list's 40, and the width would then
    // come from the wrong name.
    const std::string cjk =
        "麦克风麦克风麦克风麦克风麦克风麦克风麦克风麦克风麦克风麦克风"; // 30 characters, 90 bytes
    struct Case {
        const char* what;
        std::vector<KPDevice> mics, speakers;
        KPDeviceType asked; // not used by the picker
        int height, micList, speakerList, width;
    };
    // The height is 92 plus 32 for each row: three microphones and two speakers give 92 + 96 + 64
    // = 252. The width is 7 per character plus 56, but not below 205: "Mic 1" would need only 5 x
    // 7 + 56 = 91, so 205 stands. The name with the most characters is picked first, and then its
    // widest line is measured.
    const Case cases[] = {
        {"three and two",
         {device(1, "Mic 1"), device(2, "Mic 2"), device(3, "Mic 3")},
         {device(11, "Out 1"), device(12, "Out 2")},
         KPDeviceType::microphone,
         252,
         96,
         64,
         205},
        {"none", {}, {}, KPDeviceType::speaker, 92, 0, 0, 205},
        // 40 characters win over 35, though the 35 are wider on screen: 25 x 7 + 56.
        {"most characters",
         {device(1, narrow)},
         {device(11, std::string(35, 'C'))},
         KPDeviceType::camera,
         156,
         32,
         32,
         231},
        // Equal counts: the microphone, reported first: 25 x 7 + 56, not 30 x 7 + 56.
        {"equal counts",
         {device(1, std::string(25, 'A') + "\n" + std::string(4, 'B'))},
         {device(11, std::string(30, 'C'))},
         KPDeviceType::microphone,
         156,
         32,
         32,
         231},
        // Characters, not bytes: 40 x 7 + 56.
        {"characters",
         {device(1, cjk)},
         {device(11, std::string(40, 'D'))},
         KPDeviceType::speaker,
         156,
         32,
         32,
         336},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useDevices({{KPDeviceType::microphone, c.mics}, {KPDeviceType::speaker, c.speakers}});
        auto picker = add(DevicesView::create({10, 10, 205, 92}));
        // The reload alone computes the sizes and list constraints, so this test checks those
        // values without resizing the picker. The type passed varies between cases to show that it
        // does not change the result.
        picker->reloadData(c.asked);
        EXPECT_EQ(picker->viewHeight(), c.height);
        EXPECT_EQ(picker->viewWidth(), c.width);
        EXPECT_EQ(picker->micTabConstraint()->constant(), c.micList);
        // In the audio picker cameraTab is the speaker list, so its height and row count are
        // compared with the speakers.
        EXPECT_EQ(picker->cameraTabConstraint()->constant(), c.speakerList);
        EXPECT_EQ(picker->micTab()->numberOfRows(), static_cast<int>(c.mics.size()));
        EXPECT_EQ(picker->cameraTab()->numberOfRows(), static_cast<int>(c.speakers.size()));
        EXPECT_EQ(picker->micScroll()->borderType(), pf::ui::BorderType::noBorder);
        EXPECT_EQ(picker->cameraScroll()->borderType(), pf::ui::BorderType::noBorder);
        EXPECT_EQ(picker->audioView()->deviceName()->stringValue(), "Audio Settings");
        picker->removeFromSuperview();
    }
}

TEST_F(DevicePickersTest, CameraPickerSizeFollowsItsCameras) {
    struct Case {
        const char* what;
        std::vector<KPDevice> cameras;
        int height, list, width;
    };
    // An empty camera picker is 64 high and each camera adds 32, so four give 64 + 128 = 192. The
    // 30-character name needs 30 x 7 + 56 = 266, which exceeds the minimum of 205.
    const Case cases[] = {
        {"four",
         {device(21, "Cam 1"), device(22, "Cam 2"), device(23, "Cam 3"), device(24, "Cam 4")},
         192,
         128,
         205},
        {"none", {}, 64, 0, 205},
        {"a long name", {device(21, "Cam"), device(22, std::string(30, 'E'))}, 128, 64, 266},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useDevices({{KPDeviceType::camera, c.cameras}});
        auto picker = openCamera();
        EXPECT_EQ(picker->viewHeight(), c.height);
        EXPECT_EQ(picker->viewWidth(), c.width);
        EXPECT_EQ(picker->cameraTabConstraint()->constant(), c.list);
        // The constraint only states the wanted height; the frame shows that layout applied it,
        // which needs the resize done by open().
        EXPECT_EQ(picker->cameraTab()->frame().height(), c.list) << "sized to its rows";
        EXPECT_EQ(rows(*picker->cameraTab()).size(), c.cameras.size());
        EXPECT_EQ(picker->micScroll()->borderType(), pf::ui::BorderType::noBorder);
        EXPECT_EQ(picker->videoView()->deviceName()->stringValue(), "Video Settings");
        picker->removeFromSuperview();
    }
}

TEST_F(DevicePickersTest, RowsShowTheirNamesAndMarkTheDeviceInUseById) {
    useDevices(
        {{KPDeviceType::microphone,
          {device(1, "System Default Microphone (MacBook Pro Microphone)", 1), device(2, "USB Microphone"),
           device(3, "USB Microphone")}},
         {KPDeviceType::speaker,
          {device(11, "System Default Speaker", 1), device(12, "MacBook Pro Speakers", 1),
           device(13, "USB Headset")}},
         {KPDeviceType::camera, {device(21, "System Default Microphone", 1), device(22, "USB Camera")}}});
    auto engine = kpsdk::shared().getKPEngine();
    // Ids 2 and 3 share the name "USB Microphone", so only a comparison by id marks the last row
    // alone. The devices are switched before the pickers open, so the first reload already finds
    // them in use.
    engine->setDevice(KPDeviceType::microphone, 3);
    engine->setDevice(KPDeviceType::speaker, 13);
    engine->setDevice(KPDeviceType::camera, 22);
    auto audio = openAudio();
    // The audio lists shorten some names, such as "MacBook Pro Speakers" to "Built-in Speaker".
    // The camera list below shows "System Default Microphone" unchanged.
    EXPECT_EQ(shown(*audio->micTab()),
              (std::vector<std::string>{"System Default", "USB Microphone", "USB Microphone *"}));
    EXPECT_EQ(shown(*audio->cameraTab()),
              (std::vector<std::string>{"System Default", "Built-in Speaker", "USB Headset *"}));
    std::vector<std::uint32_t> ids;
    for (const auto& cell : rows(*audio->micTab()))
        ids.push_back(cell->deviceID());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3}));
    auto camera = openCamera();
    EXPECT_EQ(shown(*camera->cameraTab()),
              (std::vector<std::string>{"System Default Microphone", "USB Camera *"}));
}

TEST_F(DevicePickersTest, ChoosingAMicrophoneSwitchesTheSdkAndHidesThePicker) {
    auto picker = openAudio(); // the stand-in's built-in devices, the first of each in use
    ASSERT_EQ(shown(*picker->micTab()),
              (std::vector<std::string>{"Built-in Microphone *", "USB Microphone"}));
    // The index counts from zero, so this is the button of the second microphone row, the device
    // with id 2.
    ASSERT_TRUE(automation::click("chooseBtn[1]").ok());
    drain();
    // The recorded arguments are the device type and the id: 0 for a microphone, then 2 for the
    // USB one.
    EXPECT_EQ(callsOf("setDevice:withId:"), (std::vector<std::vector<std::string>>{{"0", "2"}}));
    EXPECT_EQ(kpsdk::shared().kp_getDevice(KPDeviceType::microphone)->id, 2u);
    EXPECT_TRUE(picker->isHidden());

    // Reopening reloads the rows, which moves the mark to the new microphone. The speaker list
    // keeps its mark, so the switch touched one device type only.
    open(*picker);
    EXPECT_EQ(shown(*picker->micTab()),
              (std::vector<std::string>{"Built-in Microphone", "USB Microphone *"}));
    EXPECT_EQ(shown(*picker->cameraTab()), (std::vector<std::string>{"Built-in Speaker *", "USB Headset"}));
}

TEST_F(DevicePickersTest, ChoosingTheDeviceInUseStillAsksTheSdkAndHides) {
    struct Case {
        const char* what;
        bool camera;
        const char* table;
        std::vector<std::string> call;
    };
    // Each expected call holds the type number and the id of the first row: 1 and 11 for the
    // speaker, 2 and 21 for the camera. Those devices are already in use, so a picker that skipped
    // an unchanged choice would record no call and fail here.
    for (const Case& c :
         {Case{"speaker", false, "cameraTab", {"1", "11"}}, Case{"camera", true, "cameraTab", {"2", "21"}}}) {
        SCOPED_TRACE(c.what);
        // Drops the calls of the previous pass, so the comparison below sees just the one made by
        // this row click.
        probe().clearCalls();
        std::shared_ptr<pf::ui::View> picker =
            c.camera ? std::shared_ptr<pf::ui::View>(openCamera()) : openAudio();
        ASSERT_TRUE(automation::selectRow(c.table, 0).ok()); // the table's row click
        drain();
        EXPECT_EQ(callsOf("setDevice:withId:"), std::vector<std::vector<std::string>>{c.call});
        EXPECT_TRUE(picker->isHidden());
        // Both pickers name their table cameraTab, so the first must be gone before the next pass
        // selects a row by that name.
        picker->removeFromSuperview();
    }
}

TEST_F(DevicePickersTest, SettingsRowOpensTheMatchingSettingsPage) {
    auto settings = registerSettings();
    auto audio = openAudio();
    int told = 0;
    // The block runs during the click, so the check inside it proves that the settings window is
    // already key by the time the picker's host is told.
    audio->audioView()->chooseBlock = [&] {
        EXPECT_TRUE(windowCenter::shared().settingWindow().value()->window()->isKeyWindow()) << "shown first";
        ++told;
    };
    ASSERT_TRUE(automation::click("audioView").ok());
    drain();
    EXPECT_EQ(settings->pages, std::vector<std::string>{"audio"});
    EXPECT_EQ(told, 1);
    auto window = windowCenter::shared().settingWindow().value()->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());

    audio->removeFromSuperview();
    // The click above made the settings window key, so the test's own window is brought back to
    // the front before the next picker is used.
    m_window->makeKeyAndOrderFront();
    auto camera = openCamera();
    ASSERT_TRUE(automation::click("videoView").ok());
    drain();
    EXPECT_EQ(settings->pages, (std::vector<std::string>{"audio", "video"}));

    // The row's text was set at the last reload; after a language change it no longer reads as
    // the audio text, so the audio picker's row opens the video page.
    camera->removeFromSuperview();
    m_window->makeKeyAndOrderFront();
    audio = openAudio();
    // The language changes after the picker was opened and without another reload, so the row
    // still reads "Audio Settings" while the current text is "音频设置". The mismatch makes the row
    // ask for the page with false, recorded as "video".
    LanguageTool::setUserlanguage("zh-Hans");
    ASSERT_TRUE(automation::click("audioView").ok());
    drain();
    EXPECT_EQ(settings->pages, (std::vector<std::string>{"audio", "video", "video"}));
}

TEST_F(DevicePickersTest, SettingsRowWithoutASettingsViewOnlyLogs) {
    auto audio = openAudio();
    // Capture starts after the picker is open, so the list compared below holds what the click
    // logged.
    coretest::LogCapture log;
    int told = 0;
    audio->audioView()->chooseBlock = [&] { ++told; };
    ASSERT_TRUE(automation::click("audioView").ok());
    drain();
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"DevicesButtonView.chooseAction: no settings view: window "
                                       "settingWindow is not available in this build"});
    // A failed lookup ends the action early: the block is not called and the picker stays on show.
    EXPECT_EQ(told, 0);
    EXPECT_FALSE(audio->isHidden());
}

TEST_F(DevicePickersTest, RowsKeepOneTrackingAreaAndLightUpUnderThePointer) {
    auto picker = openAudio();
    for (int pass = 0; pass < 3; ++pass)
        open(*picker);
    // Fetched after the repeated opens, so the test holds a cell that is on show after the last
    // reload.
    auto cell = rows(*picker->micTab()).at(1);
    auto settingsRow = picker->audioView();
    // The casts give both rows one pointer type, which the braced list needs for the loop to
    // compile.
    for (pf::ui::View* row :
         {static_cast<pf::ui::View*>(cell.get()), static_cast<pf::ui::View*>(settingsRow.get())}) {
        SCOPED_TRACE(row->className());
        row->updateTrackingAreas();
        row->updateTrackingAreas();
        // A single area after repeated updates means each update replaces the old one; if they
        // piled up, one pointer move would be reported several times.
        ASSERT_EQ(row->trackingAreas().size(), 1u);
        EXPECT_EQ(row->trackingAreas()[0]->rect(), row->bounds());
        EXPECT_EQ(row->trackingAreas()[0]->options(), 0x81u);
        ASSERT_TRUE(automation::hover(*row).ok());
        EXPECT_EQ(row->layer()->backgroundColor(), kBlue);
        // Hovering over a label outside both rows moves the pointer off the row, which must clear
        // the highlight again.
        ASSERT_TRUE(automation::hover(*picker->chooseMicLb()).ok());
        EXPECT_EQ(row->layer()->backgroundColor(), pf::ui::Color::clear());
    }
    // The area each row remembers must be the very one installed, otherwise its next update would
    // remove a stale area and leave the current one behind.
    EXPECT_EQ(cell->area(), cell->trackingAreas()[0]);
    EXPECT_EQ(settingsRow->area(), settingsRow->trackingAreas()[0]);
}

TEST_F(DevicePickersTest, SettingsTextsExistInBothLanguages) {
    struct Case {
        const char* language;
        const char* audio;
        const char* video;
    };
    for (const Case& c :
         {Case{"en", "Audio Settings", "Video Settings"}, Case{"zh-Hans", "音频设置", "视频设置"}}) {
        SCOPED_TRACE(c.language);
        // Set before the pickers open, because the settings rows take their text at reload and
        // would keep the previous language otherwise.
        LanguageTool::setUserlanguage(c.language);
        auto audio = openAudio();
        auto camera = openCamera();
        EXPECT_EQ(audio->audioView()->deviceName()->stringValue(), c.audio);
        EXPECT_EQ(camera->videoView()->deviceName()->stringValue(), c.video);
        audio->removeFromSuperview();
        camera->removeFromSuperview();
    }
}

} // namespace
